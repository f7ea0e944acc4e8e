#!/bin/bash
# Runs the real program many times at the title and into play while the machine is loaded, and
# reports every run that ends abnormally with the backtrace of each of its threads from its core.
# By hand, not in CI: a rare crash needs hundreds of runs.
#
# Usage: bench/stress_runs.sh [options] [binary]          (binary: build/quelb)
#   -n RUNS    runs in all (20)
#   -j JOBS    runs at once, each held to processors of its own with taskset (2)
#   -c CPUS    processors per run (2); runs take them from processor FIRST up
#   -f FIRST   the first processor the runs take (0)
#   -t SECS    seconds at the title once it shows (20: past the title song's memory recall,
#              which its automation fires 13.6 s into the song)
#   -p K       every K-th run goes on into play (4; 0 for none): F1, the level build, then
#              flying, firing, bombing, pattern jumps and jukebox presses, then F10
#   -T SECS    seconds of play (30)
#   -l LOAD    beside the runs on every processor: compile (a compiler per processor building
#              the project's sources again and again, as a CI box's other jobs would), spin (a
#              busy loop per processor) or none (compile)
#   -L COUNT   compilers or busy loops of the load (one per processor)
#   -m         glibc's malloc check in every run (stops nearer a corrupting call)
#   -a DRIVER  SDL's audio driver: dummy, or pulse (a private PulseAudio per run) (dummy)
#   -s WxH     the screen (1280x720)
#   -o DIR     where each run leaves its output, core and backtrace (a new folder in /tmp)
# A run is abnormal when it ends before F10, when F10 does not end it with status 0 and an
# empty stderr, or when it shows no title or no built level in time (its stacks are printed).
# Cores are read where kernel.core_pattern puts them (a file, with core_uses_pid, or
# systemd-coredump through coredumpctl, or apport's reports); see bench/stress_cores.sh.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source "$here/stress_cores.sh"
runs=20 jobs=2 cpus_per_run=2 first_cpu=0 title_secs=20 play_secs=30 play_every=4 load=compile malloc_check=0
driver=dummy screen=1280x720 out="" load_count=""
while getopts "n:j:c:f:t:T:p:l:L:ma:s:o:h" opt; do
  case $opt in
    n) runs=$OPTARG ;; j) jobs=$OPTARG ;; c) cpus_per_run=$OPTARG ;; f) first_cpu=$OPTARG ;; t) title_secs=$OPTARG ;; T) play_secs=$OPTARG ;;
    p) play_every=$OPTARG ;; l) load=$OPTARG ;; L) load_count=$OPTARG ;; m) malloc_check=1 ;; a) driver=$OPTARG ;;
    s) screen=$OPTARG ;; o) out=$OPTARG ;;
    h) sed -n '2,27p' "$0"; exit 0 ;;
    *) sed -n '2,27p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
binary=$(realpath "${1:-$here/../build/quelb}")
[ -x "$binary" ] || { echo "no program at $binary" >&2; exit 2; }
processors=$(env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc)
[ $((first_cpu + jobs * cpus_per_run)) -le "$processors" ] ||
  { echo "$jobs runs of $cpus_per_run processors need more than $processors" >&2; exit 2; }
load_count=${load_count:-$processors}
load_said=$load
[ "$load" = none ] || load_said="$load_count x $load"
case $load in compile | spin | none) ;; *) echo "load: compile, spin or none" >&2; exit 2 ;; esac
core_settings
[ -n "$out" ] || out=$(mktemp -d /tmp/quelb-stress.XXXXXX)
mkdir -p "$out"
out=$(realpath "$out")

# ---- Load ---------------------------------------------------------------------------------------

load_pids=()
stop_load() {
  [ ${#load_pids[@]} -gt 0 ] && kill -- "${load_pids[@]/#/-}" 2>/dev/null
  load_pids=()
}
trap 'stop_load; exit 130' INT TERM
trap stop_load EXIT

# One compiler per processor, each compiling the project's sources in turn, from the compile
# commands of the build the program came from (batches of files, as the build compiles them).
compile_load() {
  local build commands
  build=$(dirname "$binary")
  commands="$out/load-commands.sh"
  (cd "$build" && ninja -t commands quelb 2>/dev/null) | grep -E ' -c .*\.(cxx|cpp)$' |
    sed -E 's/ -o [^ ]+ / -o \/dev\/null /; s/ -MD / /; s/ -M[TF] [^ ]+//g' >"$commands"
  [ -s "$commands" ] || { echo "no compile commands in $build (a Ninja build is needed)" >&2; exit 2; }
  for _ in $(seq "$load_count"); do
    setsid bash -c "cd '$build'; while :; do shuf '$commands' | while read -r c; do eval \"\$c\" >/dev/null 2>&1; done; done" &
    load_pids+=($!)
  done
}
spin_load() {
  for _ in $(seq "$load_count"); do
    setsid bash -c 'while :; do :; done' &
    load_pids+=($!)
  done
}
case $load in compile) compile_load ;; spin) spin_load ;; esac

# ---- One run ------------------------------------------------------------------------------------

# Run $1 on processors $2, its files in $out/run-$1: verdict (normal or abnormal, how it ended
# and in which phase), the seconds it spent at the title and in play, and for an abnormal run
# a report with its stderr and every thread's backtrace. Prints the run's line.
one_run() {
  local n=$1 cpuset=$2 dir="$out/run-$1" play=0
  mkdir -p "$dir"
  [ "$play_every" -gt 0 ] && [ $((n % play_every)) -eq 0 ] && play=1
  (
    cd "$dir" || exit 1
    source "$here/../tests/e2e/lib.sh"
    E2E_WIDTH=${screen%x*} E2E_HEIGHT=${screen#*x}
    ulimit -c unlimited 2>/dev/null || ulimit -c "$(ulimit -H -c)"
    e2e_start_display
    [ "$driver" = pulse ] && e2e_start_sound_server
    export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=${driver/pulse/pulseaudio}
    preload="" tunables=""
    # Without the per-thread cache a freed block goes straight to the lists whose links the checks read.
    [ "$malloc_check" -eq 1 ] && preload=libc_malloc_debug.so.0 tunables=glibc.malloc.check=3:glibc.malloc.tcache_count=0
    E2E_DIR=$dir
    LD_PRELOAD=$preload GLIBC_TUNABLES=$tunables taskset -c "$cpuset" "$binary" >out 2>err &
    QUELB_PID=$!
    echo "$QUELB_PID" >pid
    started=$(date +%s) phase=loading how=""
    alive() { kill -0 "$QUELB_PID" 2>/dev/null; }
    # The program is gone: how it ended, "status N" or "signal NAME".
    ended() {
      wait "$QUELB_PID"
      local s=$?
      QUELB_PID=
      if [ $s -gt 128 ]; then
        kill -l $((s - 128)) >signal
        how="signal $(cat signal)"
      else
        how="status $s"
      fi
    }
    verdict() {  # verdict normal|abnormal: written, and the run is over
      echo "$1: $how after $(($(date +%s) - started)) s, in $phase" >verdict
      exit 0
    }
    check() { alive || { ended; verdict abnormal; }; }
    stuck() {
      { echo "no progress in $phase; the threads:"; gdb -p "$QUELB_PID" -batch -ex "thread apply all bt" 2>&1; } >stacks
      kill -9 "$QUELB_PID" 2>/dev/null
      QUELB_PID= how="no progress"
      verdict abnormal
    }
    # Polls $1 every half second for up to $2 seconds while the program lives.
    poll() {
      local i
      for i in $(seq 1 $(($2 * 2))); do
        check
        eval "$1" && return 0
        sleep 0.5
      done
      return 1
    }
    window() {
      QUELB_WINDOW=$(xdotool search --onlyvisible --name '^quelb' 2>/dev/null | head -n 1)
      [ -n "$QUELB_WINDOW" ]
    }
    title_shown() { window && e2e_shot title.png && e2e_title_colours title.png; }
    stay() {  # stays $1 seconds while the program lives
      local until=$(($(date +%s) + $1))
      while [ "$(date +%s)" -lt "$until" ]; do check; sleep 1; done
    }

    poll title_shown 900 || stuck
    phase=title
    stay "$title_secs"
    echo "$title_secs" >title-seconds
    if [ "$play" -eq 1 ]; then
      phase="level build"
      e2e_key F1
      poll '[ "$(e2e_loading_disc_shown)" = 1 ]' 120 || stuck
      poll '[ "$(e2e_loading_disc_shown)" = 0 ]' 1200 || stuck
      phase=play
      xdotool windowfocus "$QUELB_WINDOW" 2>/dev/null
      xdotool keydown Up keydown space
      for k in $(seq 0 $((play_secs - 1))); do
        check
        case $((k % 8)) in
          0) xdotool key Left ;; 1) xdotool key 4 ;; 2) xdotool key 6 ;; 3) xdotool key Right ;;
          4) xdotool key KP_Add ;; 5) xdotool key 7 ;; 6) xdotool key 2 ;; 7) xdotool key Alt_L ;;
        esac
        sleep 1
      done
      xdotool keyup Up keyup space
      echo "$play_secs" >play-seconds
    fi
    phase=quit
    check
    e2e_key F10
    # A sanitizer build's frame can take minutes.
    for _ in $(seq 1 1200); do alive && sleep 0.5; done
    alive && stuck
    ended
    # A clean quit writes nothing, with or without the malloc check.
    [ "$how" = "status 0" ] && [ ! -s err ] && verdict normal
    verdict abnormal
  ) >"$dir/harness" 2>&1
  [ -f "$dir/verdict" ] || echo "abnormal: the harness failed (see $dir/harness)" >"$dir/verdict"
  local line
  line="run $n (processors $cpuset): $(cat "$dir/verdict")"
  [ -f "$dir/title-seconds" ] && line="$line; $(cat "$dir/title-seconds") s at the title"
  [ -f "$dir/play-seconds" ] && line="$line, $(cat "$dir/play-seconds") s of play"
  echo "$line"
  if grep -q "^normal" "$dir/verdict"; then
    rm -f "$dir"/*.png
    return 0
  fi
  {
    echo "$line"
    echo "stderr:"; head -c 4000 "$dir/err" 2>/dev/null; echo
    local core
    if [ -f "$dir/stacks" ]; then
      cat "$dir/stacks"
    elif ! core_signal "$(cat "$dir/signal" 2>/dev/null)"; then
      echo "no backtrace: the run did not end by a signal that leaves a core"
    elif core=$(core_find "$core_pattern" "$core_uses_pid" "$dir" "$(cat "$dir/pid")" "$binary"); then
      core_backtraces "$binary" "$core"
    else
      echo "no backtrace: $core"
    fi
  } >"$dir/report"
  return 1
}

# ---- The runs -----------------------------------------------------------------------------------

echo "stress: $runs runs of $binary, $jobs at once on $cpus_per_run processors each, load $load_said," \
     "$title_secs s at the title, every ${play_every}th run into play for $play_secs s," \
     "malloc check $malloc_check, audio $driver, screen $screen; output in $out"
core_notice "$core_pattern" "$core_uses_pid" "$binary"
worker() {  # worker W: runs W+1, W+1+jobs, ... on processors of its own
  local w=$1 first=$((first_cpu + $1 * cpus_per_run)) n
  for n in $(seq $((w + 1)) "$jobs" "$runs"); do one_run "$n" "$first-$((first + cpus_per_run - 1))"; done
}
workers=()
for w in $(seq 0 $((jobs - 1))); do
  worker "$w" &
  workers+=($!)
done
wait "${workers[@]}"
stop_load

past=0 played=0 abnormal=0 finished=0
for dir in "$out"/run-*; do
  [ -f "$dir/verdict" ] || continue
  finished=$((finished + 1))
  [ -f "$dir/title-seconds" ] && past=$((past + 1))
  [ -f "$dir/play-seconds" ] && played=$((played + 1))
  if [ -f "$dir/report" ]; then
    abnormal=$((abnormal + 1))
    echo
    cat "$dir/report"
  fi
done
echo "stress: $finished runs, $past of them $title_secs s at the title, $played into play, $abnormal abnormal (load $load_said, malloc check $malloc_check)"
[ "$abnormal" -eq 0 ]

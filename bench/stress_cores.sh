# Finds the core of a run of bench/stress_runs.sh where the system keeps it, and prints its
# threads' backtraces. Sourced by the harness (and its test); needs bash.
#
# The system's settings are read from these files, which a test may point elsewhere:
stress_core_pattern_file=${STRESS_CORE_PATTERN_FILE:-/proc/sys/kernel/core_pattern}
stress_core_uses_pid_file=${STRESS_CORE_USES_PID_FILE:-/proc/sys/kernel/core_uses_pid}
# Where apport leaves its reports, and the cores of programs no package installed.
stress_apport_crash_dir=${STRESS_APPORT_CRASH_DIR:-/var/crash}
stress_apport_core_dir=${STRESS_APPORT_CORE_DIR:-/var/lib/apport/coredump}
# The tools that read them, and the seconds a pipe's helper gets to store a core after its
# process is gone (a large core takes a while to compress on a loaded machine).
stress_coredumpctl=${STRESS_COREDUMPCTL:-coredumpctl}
stress_apport_unpack=${STRESS_APPORT_UNPACK:-apport-unpack}
stress_core_wait=${STRESS_CORE_WAIT:-60}

# The kernel's core_pattern and core_uses_pid, into core_pattern and core_uses_pid.
core_settings() {
  core_pattern=$(cat "$stress_core_pattern_file" 2>/dev/null) || core_pattern=""
  core_uses_pid=$(cat "$stress_core_uses_pid_file" 2>/dev/null) || core_uses_pid=0
}

# Succeeds for a signal (by name, as kill -l gives it) whose default action leaves a core.
core_signal() {
  case $1 in QUIT | ILL | TRAP | ABRT | IOT | BUS | FPE | SEGV | XCPU | XFSZ | SYS) return 0 ;; esac
  return 1
}

# The helper a pipe pattern $1 runs, by the name the harness knows it: systemd-coredump,
# apport, or its own path.
core_pipe_helper() {
  local helper=${1#|}
  helper=${helper#"${helper%%[! ]*}"}
  helper=${helper%% *}
  case ${helper##*/} in
    systemd-coredump) echo systemd-coredump ;;
    apport*) echo apport ;;
    *) echo "$helper" ;;
  esac
}

core_glob_literal() {  # $1 with the characters a glob reads escaped
  local s=$1
  s=${s//\\/\\\\}; s=${s//\*/\\*}; s=${s//\?/\\?}; s=${s//\[/\\[}
  printf '%s' "$s"
}

# The glob of the file that file pattern $1 names, with core_uses_pid $2, for process $3 whose
# program is $4, its thread's name $5 ("" for any): the kernel's specifiers expanded where the
# harness knows their value, "*" where it cannot (the time, the signal, the thread).
core_glob() {
  local pattern=$1 uses_pid=$2 pid=$3 binary=$4 comm=$5 out="" c i pid_named=0 global_pid=$3 exe_path
  # Inside a pid namespace the kernel's global pid (%P) is not the one the harness sees.
  [ "$(awk '/^NSpid:/ { print NF - 1 }' /proc/self/status 2>/dev/null)" = 1 ] || global_pid="*"
  exe_path=$(realpath -m "$binary")
  for ((i = 0; i < ${#pattern}; i++)); do
    c=${pattern:i:1}
    if [ "$c" != % ]; then
      out+=$(core_glob_literal "$c")
      continue
    fi
    i=$((i + 1))
    case ${pattern:i:1} in
      %) out+=% ;;
      p) out+=$pid pid_named=1 ;;
      P) out+=$global_pid ;;
      u) out+=$(id -ru) ;;
      g) out+=$(id -rg) ;;
      h) out+=$(core_glob_literal "$(uname -n)") ;;
      # The crashed thread's name, which the kernel cuts to 15 characters; "/" reads "!".
      e) if [ -n "$comm" ]; then c=${comm:0:15}; out+=$(core_glob_literal "${c//\//!}"); else out+="*"; fi ;;
      f) out+=$(core_glob_literal "${exe_path##*/}") ;;
      E) out+=$(core_glob_literal "${exe_path//\//!}") ;;
      i | I | s | t | d | c) out+="*" ;;
      # An unknown specifier, or a % at the end, writes nothing.
    esac
  done
  [ "$pid_named" -eq 0 ] && [ "${uses_pid:-0}" != 0 ] && out+=".$pid"
  printf '%s' "$out"
}

# The newest file that glob $1 matches, printed; fails where none does.
core_newest() {
  local f newest=""
  while IFS= read -r f; do
    [ -f "$f" ] || continue
    [ -z "$newest" ] || [ "$f" -nt "$newest" ] && newest=$f
  done < <(compgen -G "$1")
  [ -n "$newest" ] && printf '%s\n' "$newest"
}

core_from_file() {  # pattern uses_pid dir pid binary
  local pattern=$1 dir=$3 where glob name comm
  where=$(core_glob_literal "$dir")/
  [ "${pattern:0:1}" = / ] && where=""
  name=$(basename "$5")
  # The main thread's name is the program's; a thread of its own names the core where it crashed.
  for comm in "$name" ""; do
    glob=$where$(core_glob "$pattern" "$2" "$4" "$5" "$comm")
    core_newest "$glob" && return 0
  done
  echo "no core at $glob (kernel.core_pattern '$pattern', core_uses_pid $2)"
  return 1
}

core_from_coredumpctl() {  # dir pid
  local file="$1/core.$2" said deadline=$(($(date +%s) + stress_core_wait)) since=()
  command -v "$stress_coredumpctl" >/dev/null ||
    { echo "cores go to systemd-coredump, and coredumpctl is not installed"; return 1; }
  # Not an earlier process's core under the same pid: none from before the run's start.
  [ -f "$1/pid" ] && since=("--since=@$(date -r "$1/pid" +%s)")
  # systemd-coredump stores the core after the process is gone.
  while :; do
    said=$("$stress_coredumpctl" --no-pager "${since[@]}" dump "$2" -o "$file" 2>&1 >/dev/null) && [ -s "$file" ] &&
      { echo "$file"; return 0; }
    [ "$(date +%s)" -ge "$deadline" ] && break
    sleep 1
  done
  rm -f "$file"
  said=${said//$'\n'/ }
  echo "coredumpctl gave no core of pid $2 in $stress_core_wait s: ${said:-nothing said}"
  return 1
}

core_from_apport() {  # dir pid binary
  local dir=$1 pid=$2 report unpacked="$1/apport-report" deadline=$(($(date +%s) + stress_core_wait)) stale=""
  report="$stress_apport_crash_dir/$(realpath -m "$3" | tr / _).$(id -ru).crash"
  while :; do
    if [ -f "$report" ] && command -v "$stress_apport_unpack" >/dev/null; then
      rm -rf "$unpacked"
      if "$stress_apport_unpack" "$report" "$unpacked" >/dev/null 2>&1 && [ -s "$unpacked/CoreDump" ]; then
        grep -q "^Pid:[[:space:]]*$pid\$" "$unpacked/ProcStatus" 2>/dev/null &&
          { echo "$unpacked/CoreDump"; return 0; }
        stale=1
      fi
    fi
    # Of a program no package installed, apport keeps at most the core: in a folder of its own,
    # or in older versions the process's folder.
    core_newest "$(core_glob_literal "$stress_apport_core_dir")/core.*.$pid.*" && return 0
    [ -s "$dir/core" ] && { echo "$dir/core"; return 0; }
    [ "$(date +%s)" -ge "$deadline" ] && break
    sleep 1
  done
  if [ -n "$stale" ]; then
    echo "apport's report $report is of an earlier crash, and apport writes no other while it is there"
  elif [ -f "$report" ]; then
    echo "apport's report $report is there, but $stress_apport_unpack is not installed (package apport)"
  else
    echo "apport kept no core of pid $2 in $stress_core_wait s: it ignores programs no package installed" \
         "(unpackaged=true under [main] in ~/.config/apport/settings keeps them)"
  fi
  return 1
}

# The core of process $4, run from folder $3 as program $5, under core_pattern $1 and
# core_uses_pid $2: prints its path (a pipe's helper's core is fetched into $3) and succeeds,
# or prints why there is none and fails.
core_find() {
  local pattern=$1 uses_pid=$2 dir=$3 pid=$4 binary=$5
  case $pattern in
    "") echo "the kernel writes no cores (kernel.core_pattern is empty or unreadable)"; return 1 ;;
    "|"*) ;;
    *) core_from_file "$@"; return ;;
  esac
  case $(core_pipe_helper "$pattern") in
    systemd-coredump) core_from_coredumpctl "$dir" "$pid" ;;
    apport) core_from_apport "$dir" "$pid" "$binary" ;;
    *) echo "cores go to $(core_pipe_helper "$pattern"), which the harness cannot read"; return 1 ;;
  esac
}

# What stops the harness from reading the cores of program $3 under core_pattern $1 and
# core_uses_pid $2, on one line with how to change it; nothing where it can read them.
core_notice() {
  local pattern=$1 binary=$3 why="" dir
  local fix="as root, 'sysctl -w kernel.core_pattern=core' (or core.%p) for the batch, and back to '$pattern' after"
  case $(ulimit -H -c) in
    unlimited) ;;
    0) echo "stress: no run can leave a core, as the hard limit of core files is 0 (ulimit -H -c);" \
            "raise it (as root, ulimit -H -c unlimited in the shell that starts the harness)"; return ;;
    *) echo "stress: cores are cut at $(ulimit -H -c) blocks (ulimit -H -c), which may leave no backtrace" ;;
  esac
  case $pattern in
    "") why="the kernel writes no cores (kernel.core_pattern is empty or unreadable)" ;;
    "|"*)
      case $(core_pipe_helper "$pattern") in
        systemd-coredump)
          command -v "$stress_coredumpctl" >/dev/null ||
            why="cores go to systemd-coredump, and coredumpctl is not installed (package systemd-coredump)" ;;
        apport)
          if ! command -v "$stress_apport_unpack" >/dev/null; then
            why="cores go to apport, and apport-unpack is not installed"
          elif ! grep -qs "^unpackaged *= *true" ~/.config/apport/settings; then
            why="cores go to apport, which may keep none of $binary, as no package installed it" \
            fix="$fix; or unpackaged=true under [main] in ~/.config/apport/settings"
          fi ;;
        *) why="cores go to $(core_pipe_helper "$pattern"), which the harness cannot read" ;;
      esac ;;
    /*)
      dir=${pattern%/*}
      [ "$dir" = "${dir#*%}" ] && [ ! -w "${dir:-/}" ] && why="the kernel cannot write cores into ${dir:-/}" ;;
  esac
  [ -z "$why" ] || echo "stress: no backtraces from cores: $why; $fix"
}

# Every thread's backtrace of program $1 from core $2.
core_backtraces() {
  echo "backtraces from the core $2:"
  gdb -batch -ex "thread apply all bt" "$1" "$2" 2>&1 |
    grep -v "^warning: \|^\[New LWP\|^\[Thread debugging\|^Using host libthread_db"
}

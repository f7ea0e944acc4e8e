#!/usr/bin/env bash
# Under an address-space limit (a shared machine's, or strict overcommit) the program ends with
# its own line and status when its memory or a thread is refused: never an abort. The limit
# rises by 100 MB from below what the start-up needs until the program reaches its title, so
# that each run's memory runs out at a later step of the start-up. The GL driver may fail first
# and end the program by a signal of its own: those runs are only counted. A run that aborts on
# an exception nothing caught, or ends with a status and no line of the program's, fails the
# test, and so does a title reached before any run has ended with the program's line.
set -u
. "$(dirname "$0")/lib.sh"
binary=$1
e2e_start_display
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=dummy

# Sets RESULT to how the run under $1 KB ended: "line", "driver" or "title", and SAID to what it
# said; fails on anything else.
run_under_limit() {
  local limit=$1 dir status line code want
  dir=$(mktemp -d)
  E2E_DIR=$dir
  (ulimit -v "$limit" && exec "$binary") >"$dir/out" 2>"$dir/err" &
  QUELB_PID=$!
  for _ in $(seq 1 1200); do
    if ! kill -0 "$QUELB_PID" 2>/dev/null; then
      wait "$QUELB_PID" 2>/dev/null
      status=$?
      QUELB_PID=
      line=$(tail -n 1 "$dir/err")
      # libstdc++'s own words for an exception that nothing caught: the abort this test is for.
      grep -q "^terminate called" "$dir/err" && e2e_fail "limit $limit KB: an abort: $(cat "$dir/err")"
      if [[ $line =~ ^quelb:\ exit\ (-?[0-9]+):\ .+$ ]]; then
        code=${BASH_REMATCH[1]}
        want=$(( (code % 256 + 256) % 256 ))
        [ "$want" -eq 0 ] && want=255
        if [ "$status" -eq "$want" ]; then
          RESULT=line SAID=$line
          return 0
        fi
      fi
      # A signal (a status the line does not give): the GL driver's, which does not check what
      # it is refused (a fault, or an abort of its own), at times while the program's shutdown
      # is under way.
      if [ "$status" -gt 128 ]; then
        RESULT=driver SAID="signal $((status - 128)): $(tail -n 2 "$dir/err" | tr '\n' ' ')"
        return 0
      fi
      e2e_fail "limit $limit KB: status $status without the program's line: $(cat "$dir/err")"
    fi
    # Once the window is there, the title's colours mean the start-up is through.
    QUELB_WINDOW=$(xdotool search --onlyvisible --name '^quelb' 2>/dev/null | head -n 1)
    if [ -n "$QUELB_WINDOW" ] && e2e_shot "$dir/shot.png" 2>/dev/null && e2e_title_colours "$dir/shot.png"; then
      kill -9 "$QUELB_PID" 2>/dev/null
      wait "$QUELB_PID" 2>/dev/null
      QUELB_PID=
      RESULT=title SAID="the title"
      return 0
    fi
    sleep 0.5
  done
  e2e_stuck "limit $limit KB: neither an end nor the title within 600 s"
}

lines=0
for limit in $(seq 1000000 100000 8000000); do
  run_under_limit "$limit"
  echo "limit $limit KB: $SAID"
  rm -rf "$E2E_DIR"
  case $RESULT in
    line) lines=$((lines + 1)) ;;
    title)
      [ "$lines" -gt 0 ] || e2e_fail "the title came under $limit KB with no run ended by the program's line"
      echo "ok: $lines runs ended with the program's line, none aborted"
      exit 0 ;;
  esac
done
e2e_fail "no title up to 8000000 KB"

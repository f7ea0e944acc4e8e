# Shared steps of the end-to-end tests: a display of their own, the program, its window, keys.
# Usage: source it, then call e2e_start_display; e2e_start_quelb <binary>; ...

e2e_fail() {
  echo "FAIL: $*" >&2
  [ -n "${QUELB_PID:-}" ] && kill -9 "$QUELB_PID" 2>/dev/null
  exit 1
}
# A failure where the program hangs: its threads' stacks show where.
e2e_stuck() {
  echo "FAIL: $*" >&2
  if [ -n "${QUELB_PID:-}" ] && kill -0 "$QUELB_PID" 2>/dev/null; then
    command -v gdb >/dev/null && gdb -p "$QUELB_PID" -batch -ex "thread apply all bt 12" 2>/dev/null | grep -E "^Thread|^#" >&2
    kill -9 "$QUELB_PID" 2>/dev/null
  fi
  exit 1
}

# Ends what the script started: the program, the display, a sound server.
e2e_clean_up() {
  [ -n "${QUELB_PID:-}" ] && kill -9 "$QUELB_PID" 2>/dev/null
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null
  if [ -n "${PULSE_PID:-}" ]; then
    kill "$PULSE_PID" 2>/dev/null
    wait "$PULSE_PID" 2>/dev/null
  fi
  [ -n "${PULSE_DIR:-}" ] && rm -rf "$PULSE_DIR"
}

# The display's size. The program fills the screen, and under Mesa's software renderer a frame
# costs about its pixels: a small screen keeps a played level to about a second a frame on two
# processors.
E2E_WIDTH=640 E2E_HEIGHT=480
# A pixel count measured on a 1280 x 1024 screen, scaled to this display's area.
scaled() { echo $(($1 * E2E_WIDTH * E2E_HEIGHT / (1280 * 1024))); }

# Starts Xvfb on a display of its own and exports DISPLAY. The server picks a free number itself
# and names it once it takes connections, so scripts started together never share one. It never
# resets: a bare server resets when its last client leaves (each poll below is a client) and
# drops a connection that comes meanwhile, such as the program's own second one as SDL starts.
e2e_start_display() {
  local numfile n=""
  numfile=$(mktemp)
  Xvfb -displayfd 3 -noreset -screen 0 "${E2E_WIDTH}x${E2E_HEIGHT}x24" -nolisten tcp 3>"$numfile" >/dev/null 2>&1 &
  XVFB_PID=$!
  trap e2e_clean_up EXIT
  for _ in $(seq 1 600); do
    # The number ends with a newline once it is whole.
    if [ "$(wc -l <"$numfile")" -ge 1 ]; then n=$(tr -dc 0-9 <"$numfile"); break; fi
    kill -0 $XVFB_PID 2>/dev/null || break
    sleep 0.1
  done
  rm -f "$numfile"
  [ -n "$n" ] || e2e_fail "no display"
  export DISPLAY=:$n
  xdpyinfo >/dev/null 2>&1 || e2e_fail "display $DISPLAY does not answer"
}

# Starts the program with stdout and stderr captured in $E2E_DIR.
e2e_start_quelb() {
  E2E_DIR=$(mktemp -d)
  export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
  "$1" >"$E2E_DIR/out" 2>"$E2E_DIR/err" &
  QUELB_PID=$!
}

# Waits up to $1 seconds for the program's window; sets QUELB_WINDOW.
e2e_wait_window() {
  local i
  for i in $(seq 1 $(($1 * 10))); do
    kill -0 "$QUELB_PID" 2>/dev/null || e2e_fail "quelb ended before its window appeared: $(cat "$E2E_DIR/err")"
    QUELB_WINDOW=$(xdotool search --onlyvisible --name '^quelb' 2>"$E2E_DIR/xdotool" | head -n 1)
    [ -n "$QUELB_WINDOW" ] && return 0
    sleep 0.1
  done
  # What the display holds instead, and what the program was doing.
  { echo "windows on $DISPLAY:"; xwininfo -root -tree 2>&1 | grep -v "^ *$" | head -n 20
    for w in $(xdotool search --name '^quelb' 2>/dev/null); do
      xwininfo -id "$w" 2>&1 | grep -E "Window id|Map State|geometry"
    done
    echo "xdotool said:"; cat "$E2E_DIR/xdotool"
    echo "quelb said:"; cat "$E2E_DIR/err"; } >&2
  e2e_stuck "no window within $1 s"
}

# Gives the window input focus and taps a key.
e2e_key() {
  xdotool windowfocus --sync "$QUELB_WINDOW" 2>/dev/null || xdotool windowfocus "$QUELB_WINDOW"
  sleep 0.2
  xdotool key --window "$QUELB_WINDOW" --clearmodifiers "$1" 2>/dev/null || xdotool key "$1"
}

# Waits up to $1 seconds for the program to end; sets QUELB_STATUS.
e2e_wait_exit() {
  local i
  for i in $(seq 1 $(($1 * 10))); do
    if ! kill -0 "$QUELB_PID" 2>/dev/null; then
      wait "$QUELB_PID"
      QUELB_STATUS=$?
      QUELB_PID=
      return 0
    fi
    sleep 0.1
  done
  e2e_stuck "still running after $1 s"
}

# CPU seconds (user + system) of the main thread so far.
e2e_main_thread_cpu() {
  awk -v hz="$(getconf CLK_TCK)" '{ print ($14 + $15) / hz }' "/proc/$QUELB_PID/task/$QUELB_PID/stat"
}

# Voluntary context switches (wake-ups) so far of the program's thread named $1, or nothing.
e2e_thread_wakeups() {
  local t
  for t in /proc/"$QUELB_PID"/task/*; do
    if [ "$(cat "$t/comm" 2>/dev/null)" = "$1" ]; then
      awk '/^voluntary_ctxt_switches:/ { print $2 }' "$t/status"
      return 0
    fi
  done
}

# Screenshot of the program's window into $1. A window that goes while it is taken can leave
# the taker waiting for ever: each try has a time limit.
e2e_shot() {
  timeout 30 import -window "$QUELB_WINDOW" "$1" 2>/dev/null || timeout 30 import -window root "$1"
}

# Succeeds when the screenshot $1 shows the title's colours: its warm glow, red over blue, which
# neither loading screen has (one is green, the other dark blue and white).
e2e_title_colours() {
  convert "$1" -format "%[fx:mean.r] %[fx:mean.b]" info: |
    awk '{ exit !($1 > 0.02 && $1 > 2 * $2) }'
}

# Mean brightness of the screenshot $1.
e2e_brightness() { convert "$1" -colorspace gray -format "%[fx:mean]" info:; }

# Waits up to $1 seconds for the title: two screenshots a second apart in the title's colours
# that differ (the title animates once the first frame is built). Leaves the pair in $2/a.png and
# $2/b.png when a folder is given, and the number of pixels that changed in E2E_TITLE_CHANGED.
e2e_wait_title() {
  local shots=${2:-$(mktemp -d)}
  for _ in $(seq 1 "$1"); do
    e2e_shot "$shots/a.png"
    sleep 1
    e2e_shot "$shots/b.png"
    E2E_TITLE_CHANGED=$(compare -metric AE "$shots/a.png" "$shots/b.png" null: 2>&1 | cut -d' ' -f1)
    if e2e_title_colours "$shots/a.png" && e2e_title_colours "$shots/b.png" &&
       awk -v c="$E2E_TITLE_CHANGED" 'BEGIN { exit !(c > 1000) }'; then
      [ -z "${2:-}" ] && rm -rf "$shots"
      return 0
    fi
  done
  [ -z "${2:-}" ] && rm -rf "$shots"
  e2e_stuck "no animated title within $1 s"
}

# The level loading screen's disc: a patch of plain dark blue (0, 0, 0.2) above the screen's
# middle. Prints 1 while the window shows it.
e2e_loading_disc_shown() {
  local shot w h
  shot=$(mktemp --suffix=.png)
  e2e_shot "$shot" || { rm -f "$shot"; echo 0; return; }
  read -r w h < <(identify -format "%w %h" "$shot")
  convert "$shot" -crop "40x12+$((w / 2 - 20))+$((h / 4 - 6))" +repage \
    -format "%[fx:mean.r] %[fx:mean.g] %[fx:mean.b] %[fx:standard_deviation]\n" info: |
    awk '{ print ($1 < 0.02 && $2 < 0.02 && $3 > 0.15 && $3 < 0.25 && $4 < 0.02) ? 1 : 0 }'
  rm -f "$shot"
}

# Polls up to $2 seconds until e2e_loading_disc_shown prints $1; fails if the program ends.
e2e_wait_disc() {
  for _ in $(seq 1 $(($2 * 2))); do
    kill -0 "$QUELB_PID" 2>/dev/null || e2e_fail "quelb ended during the level build: $(cat "$E2E_DIR/err")"
    [ "$(e2e_loading_disc_shown)" = "$1" ] && return 0
    sleep 0.5
  done
  return 1
}

# Taps $1 on the title and waits for the level build behind the loading screen to finish.
e2e_build_level() {
  e2e_key "$1"
  e2e_wait_disc 1 60 || e2e_fail "$1 showed no loading screen"
  e2e_wait_disc 0 600 || e2e_stuck "the level build after $1 did not finish within 600 s"
}

# F10 ends the program within $1 seconds, with status 0 and nothing on stderr.
e2e_quit_cleanly() {
  e2e_key F10
  e2e_wait_exit "$1"
  [ "$QUELB_STATUS" -eq 0 ] || e2e_fail "exit status $QUELB_STATUS: $(cat "$E2E_DIR/err")"
  [ ! -s "$E2E_DIR/err" ] || e2e_fail "unexpected output on stderr: $(cat "$E2E_DIR/err")"
}

# The program $1 on a display of its own, waited for until its title animates.
e2e_start_at_title() {
  e2e_start_display
  e2e_start_quelb "$1"
  e2e_wait_window 300
  e2e_wait_title 300
}

# Starts a private PulseAudio sound server with one null sink, "quelb_sink", its socket and its
# log in a folder of its own (PULSE_DIR), and points the program's SDL at it. Nothing of the
# user's own server or settings is touched, and the server ends with the script.
e2e_start_sound_server() {
  command -v pulseaudio >/dev/null && command -v parec >/dev/null ||
    e2e_fail "pulseaudio and parec are not installed (scripts/install-deps installs them)"
  PULSE_DIR=$(mktemp -d)
  trap e2e_clean_up EXIT
  export HOME="$PULSE_DIR" XDG_RUNTIME_DIR="$PULSE_DIR" PULSE_RUNTIME_PATH="$PULSE_DIR"
  export PULSE_SERVER="unix:$PULSE_DIR/native" SDL_AUDIODRIVER=pulseaudio
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L "module-null-sink sink_name=quelb_sink rate=44100" \
    -L "module-native-protocol-unix socket=$PULSE_DIR/native auth-anonymous=1" \
    --log-level=debug --log-target="file:$PULSE_DIR/log" >"$PULSE_DIR/out" 2>&1 &
  PULSE_PID=$!
  for _ in $(seq 1 300); do
    pactl info >/dev/null 2>&1 && return 0
    kill -0 "$PULSE_PID" 2>/dev/null || break
    sleep 0.1
  done
  e2e_fail "the sound server did not start: $(cat "$PULSE_DIR/out")"
}

# Underruns of the game's stream (SDL names it "Audio Stream") in the server's log so far.
e2e_sound_underruns() { grep -c "Implicit underrun of 'Audio Stream'" "$PULSE_DIR/log"; }

# Peak of the 16-bit samples the sink plays over $1 seconds.
e2e_sink_peak() {
  local capture
  capture=$(mktemp)
  timeout "$1" parec --device=quelb_sink.monitor --format=s16le --rate=44100 --channels=2 --raw >"$capture" 2>/dev/null
  od -An -td2 -v -w2 "$capture" | awk '{ v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { print m + 0 }'
  rm -f "$capture"
}

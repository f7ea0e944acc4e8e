#!/usr/bin/env bash
# F1 on the title builds level 0 behind the loading screen; the program is still running once
# the zones are built, and F10 then ends it with status 0.
set -u
. "$(dirname "$0")/lib.sh"
e2e_start_display
e2e_start_quelb "$1"
e2e_wait_window 300
e2e_wait_title 300
shots=$(mktemp -d)

# The loading screen's disc: a patch of plain dark blue (0, 0, 0.2) above the screen's middle.
# Prints 1 while the window shows it.
loading_disc_shown() {
  e2e_shot "$shots/s.png" || { echo 0; return; }
  local w h
  read -r w h < <(identify -format "%w %h" "$shots/s.png")
  convert "$shots/s.png" -crop "40x12+$((w / 2 - 20))+$((h / 4 - 6))" +repage \
    -format "%[fx:mean.r] %[fx:mean.g] %[fx:mean.b] %[fx:standard_deviation]\n" info: |
    awk '{ print ($1 < 0.02 && $2 < 0.02 && $3 > 0.15 && $3 < 0.25 && $4 < 0.02) ? 1 : 0 }'
}

# Polls up to $2 seconds until loading_disc_shown prints $1.
wait_disc() {
  for _ in $(seq 1 $(($2 * 2))); do
    kill -0 "$QUELB_PID" 2>/dev/null || e2e_fail "quelb ended during the level build: $(cat "$E2E_DIR/err")"
    [ "$(loading_disc_shown)" = "$1" ] && return 0
    sleep 0.5
  done
  return 1
}

e2e_key F1
wait_disc 1 60 || e2e_fail "F1 on the title showed no loading screen"
wait_disc 0 600 || e2e_fail "the level build did not finish within 600 s"
# Built: the program goes on (no exit code, nothing on stderr).
sleep 2
kill -0 "$QUELB_PID" 2>/dev/null || e2e_fail "quelb ended after the level build: $(cat "$E2E_DIR/err")"
[ ! -s "$E2E_DIR/err" ] || e2e_fail "unexpected output on stderr: $(cat "$E2E_DIR/err")"

e2e_key F10
e2e_wait_exit 60
[ "$QUELB_STATUS" -eq 0 ] || e2e_fail "exit status $QUELB_STATUS: $(cat "$E2E_DIR/err")"
[ ! -s "$E2E_DIR/err" ] || e2e_fail "unexpected output on stderr: $(cat "$E2E_DIR/err")"
rm -rf "$shots"
echo "ok: F1 builds level 0, the program runs on, F10 -> 0"

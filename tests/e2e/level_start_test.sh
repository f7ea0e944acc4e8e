#!/usr/bin/env bash
# F1 on the title builds level 0 behind the loading screen; the program is still running once
# the zones are built, and F10 then ends it with status 0.
set -u
. "$(dirname "$0")/lib.sh"
e2e_start_display
e2e_start_quelb "$1"
e2e_wait_window 300
e2e_wait_title 300
e2e_key F1
e2e_wait_disc 1 60 || e2e_fail "F1 on the title showed no loading screen"
e2e_wait_disc 0 600 || e2e_fail "the level build did not finish within 600 s"
# Built: the program goes on (no exit code, nothing on stderr).
sleep 2
kill -0 "$QUELB_PID" 2>/dev/null || e2e_fail "quelb ended after the level build: $(cat "$E2E_DIR/err")"
[ ! -s "$E2E_DIR/err" ] || e2e_fail "unexpected output on stderr: $(cat "$E2E_DIR/err")"

e2e_key F10
e2e_wait_exit 60
[ "$QUELB_STATUS" -eq 0 ] || e2e_fail "exit status $QUELB_STATUS: $(cat "$E2E_DIR/err")"
[ ! -s "$E2E_DIR/err" ] || e2e_fail "unexpected output on stderr: $(cat "$E2E_DIR/err")"
echo "ok: F1 builds level 0, the program runs on, F10 -> 0"

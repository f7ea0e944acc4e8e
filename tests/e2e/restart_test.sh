#!/usr/bin/env bash
# A built level goes back to the title with F7 (after pause, unpause and the help key); the
# title's other key then builds the next game, and F10 ends the program with status 0.
set -u
. "$(dirname "$0")/lib.sh"
e2e_start_display
e2e_start_quelb "$1"
e2e_wait_window 300
e2e_wait_title 300
e2e_key F1
e2e_wait_disc 1 60 || e2e_fail "F1 on the title showed no loading screen"
e2e_wait_disc 0 600 || e2e_fail "the first level build did not finish within 600 s"
e2e_key P
sleep 1
e2e_key P
e2e_key F8
sleep 1
e2e_key F7
e2e_wait_title 300
e2e_key F2
e2e_wait_disc 1 60 || e2e_fail "F2 on the title after a restart showed no loading screen"
e2e_wait_disc 0 600 || e2e_fail "the second level build did not finish within 600 s"
sleep 2
e2e_key F10
e2e_wait_exit 60
[ "$QUELB_STATUS" -eq 0 ] || e2e_fail "exit status $QUELB_STATUS: $(cat "$E2E_DIR/err")"
[ ! -s "$E2E_DIR/err" ] || e2e_fail "unexpected output on stderr: $(cat "$E2E_DIR/err")"
echo "ok: F1 builds, F7 back to the title, F2 builds again, F10 -> 0"

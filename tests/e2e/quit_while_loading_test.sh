#!/usr/bin/env bash
# F10 pressed as soon as the window shows, while the first frame builds behind the loading
# screens, ends the program with status 0.
set -u
. "$(dirname "$0")/lib.sh"
e2e_start_display
e2e_start_quelb "$1"
e2e_wait_window 300
e2e_key F10
e2e_wait_exit 60
[ "$QUELB_STATUS" -eq 0 ] || e2e_fail "exit status $QUELB_STATUS: $(cat "$E2E_DIR/err")"
[ ! -s "$E2E_DIR/err" ] || e2e_fail "unexpected output on stderr: $(cat "$E2E_DIR/err")"
echo "ok: F10 while loading -> 0"

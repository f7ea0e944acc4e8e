#!/usr/bin/env bash
# F1 on the title builds level 0 behind the loading screen; the program is still running once
# the zones are built, and F10 then ends it with status 0.
set -u
. "$(dirname "$0")/lib.sh"
e2e_start_at_title "$1"
e2e_build_level F1
# Built: the program goes on (no exit code, nothing on stderr).
sleep 2
kill -0 "$QUELB_PID" 2>/dev/null || e2e_fail "quelb ended after the level build: $(cat "$E2E_DIR/err")"
[ ! -s "$E2E_DIR/err" ] || e2e_fail "unexpected output on stderr: $(cat "$E2E_DIR/err")"

e2e_quit_cleanly 60
echo "ok: F1 builds level 0, the program runs on, F10 -> 0"

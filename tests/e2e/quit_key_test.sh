#!/usr/bin/env bash
# The program opens its window, paces its frames, and F10 ends it with status 0.
set -u
. "$(dirname "$0")/lib.sh"
e2e_start_display
e2e_start_quelb "$1"
e2e_wait_window 60

# A paced main loop sleeps most of each turn: its main thread does not use a whole core.
before=$(e2e_main_thread_cpu)
sleep 3
after=$(e2e_main_thread_cpu)
awk -v a="$before" -v b="$after" 'BEGIN { exit !((b - a) < 2.7) }' || e2e_fail "main thread busy: $before -> $after s in 3 s"

e2e_key F10
e2e_wait_exit 10
[ "$QUELB_STATUS" -eq 0 ] || e2e_fail "exit status $QUELB_STATUS: $(cat "$E2E_DIR/err")"
[ ! -s "$E2E_DIR/err" ] || e2e_fail "unexpected output on stderr: $(cat "$E2E_DIR/err")"
echo "ok: window, pacing, F10 -> 0"

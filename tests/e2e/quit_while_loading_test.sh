#!/usr/bin/env bash
# F10 pressed as soon as the window shows, while the first frame builds behind the loading
# screens, ends the program with status 0.
set -u
. "$(dirname "$0")/lib.sh"
e2e_start_display
e2e_start_quelb "$1"
e2e_wait_window 300
e2e_quit_cleanly 60
echo "ok: F10 while loading -> 0"

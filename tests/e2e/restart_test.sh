#!/usr/bin/env bash
# A built level goes back to the title with F7 (after pause, unpause and the help key); the
# title's other key then builds the next game, and F10 ends the program with status 0.
set -u
. "$(dirname "$0")/lib.sh"
e2e_start_at_title "$1"
e2e_build_level F1
e2e_key P
sleep 1
e2e_key P
e2e_key F8
sleep 1
e2e_key F7
e2e_wait_title 300
e2e_build_level F2
sleep 2
e2e_quit_cleanly 60
echo "ok: F1 builds, F7 back to the title, F2 builds again, F10 -> 0"

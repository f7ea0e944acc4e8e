#!/usr/bin/env bash
# Without a display the program cannot make its window: it ends with a nonzero status and
# names its exit code and what failed, instead of ending as a success.
set -u
out=$(mktemp)
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy timeout 60 "$1" 2>"$out"
status=$?
grep -q "^quelb: exit 1101: no window could be made$" "$out" || { echo "FAIL: stderr: $(cat "$out")"; exit 1; }
[ "$status" -eq $((1101 % 256)) ] || { echo "FAIL: status $status"; exit 1; }
rm -f "$out"
echo "ok: no display -> exit 1101"

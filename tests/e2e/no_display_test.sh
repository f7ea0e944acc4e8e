#!/usr/bin/env bash
# Without a display the program cannot make its window: it ends with a nonzero status and
# names its exit code and what failed, instead of ending as a success or running unseen (SDL
# falls back to a driver that shows nothing). Cases: no display named, a display that no
# server answers.
set -u
# A display number that no server holds.
n=200
while [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ]; do n=$((n + 1)); done
out=$(mktemp)
for display in "" ":$n"; do
  env -u DISPLAY -u WAYLAND_DISPLAY ${display:+DISPLAY=$display} SDL_AUDIODRIVER=dummy timeout 60 "$1" 2>"$out"
  status=$?
  grep -q "^quelb: exit 1101: no window could be made$" "$out" ||
    { echo "FAIL: display '$display': status $status, stderr: $(cat "$out")"; exit 1; }
  [ "$status" -eq $((1101 % 256)) ] || { echo "FAIL: display '$display': status $status"; exit 1; }
done
rm -f "$out"
echo "ok: no display, and display :$n that nothing answers -> exit 1101"

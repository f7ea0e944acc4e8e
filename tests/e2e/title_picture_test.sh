#!/usr/bin/env bash
# The title screen shows an animated picture in its own colours (not a loading screen): two
# screenshots a second apart differ. F2 leaves the title for a gamepad game (the picture goes):
# its level's loading screen shows the gamepad's directions (loading_gamepad.png, in the build
# folder), and F10 then ends with status 0 while the level builds.
set -u
. "$(dirname "$0")/lib.sh"
e2e_start_display
e2e_start_quelb "$1"
e2e_wait_window 300
shots=$(mktemp -d)
build_dir=$(cd "$(dirname "$1")" && pwd)

# After the first frame's generation the title animates.
e2e_wait_title 300 "$shots"
a=$(e2e_brightness "$shots/a.png"); b=$(e2e_brightness "$shots/b.png")

e2e_key F2
left=0
for _ in $(seq 1 30); do
  sleep 1
  e2e_shot "$shots/c.png"
  if ! e2e_title_colours "$shots/c.png"; then left=1; break; fi
done
c=$(e2e_brightness "$shots/c.png")
[ "$left" -eq 1 ] || e2e_fail "F2 did not leave the title (brightness $b, then $c)"
e2e_wait_disc 1 60 || e2e_fail "F2 showed no loading screen"
e2e_shot "$build_dir/loading_gamepad.png"

e2e_key F10
e2e_wait_exit 30
[ "$QUELB_STATUS" -eq 0 ] || e2e_fail "exit status $QUELB_STATUS: $(cat "$E2E_DIR/err")"
rm -rf "$shots"
echo "ok: title animates (brightness $a, $b; $E2E_TITLE_CHANGED pixels changed), F2 leaves it ($c), F10 while loading -> 0"

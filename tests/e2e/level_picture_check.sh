#!/usr/bin/env bash
# The level on screen: F1 builds level 0 and, past the welcome banner, the landscape, the maze
# and the items fill the frame in many colours; holding an arrow key changes the picture. The
# screenshots stay in the build folder (level_picture_*.png) for a person to look at.
# Not yet a registered test (*_test.sh): run by hand, bash tests/e2e/level_picture_check.sh build/quelb.
set -u
. "$(dirname "$0")/lib.sh"
SHOTS=$(cd "$(dirname "$1")" && pwd)

# Share of pixels of screenshot $1 brighter than 2% grey, in percent.
lit_percent() {
  convert "$1" -colorspace gray -threshold 2% -format "%[fx:round(100 * mean)]" info:
}
# Distinct colours of screenshot $1.
colour_count() { identify -format "%k" "$1"; }

e2e_start_at_title "$1"
e2e_build_level F1
# The first game frame follows the loading screen's last black frames; then past the welcome
# banner (45 game frames).
for _ in $(seq 1 120); do
  e2e_shot "$SHOTS/level_picture_start.png"
  [ "$(lit_percent "$SHOTS/level_picture_start.png")" -gt 1 ] && break
  sleep 0.5
done
sleep 6
e2e_shot "$SHOTS/level_picture_start.png"
lit=$(lit_percent "$SHOTS/level_picture_start.png")
colours=$(colour_count "$SHOTS/level_picture_start.png")
[ "$lit" -ge 50 ] || e2e_fail "only $lit% of level_picture_start.png is lit"
[ "$colours" -ge 1000 ] || e2e_fail "only $colours colours in level_picture_start.png"

xdotool windowfocus "$QUELB_WINDOW"
xdotool keydown Left
sleep 3
xdotool keyup Left
kill -0 "$QUELB_PID" 2>/dev/null || e2e_fail "quelb ended while Left was held: $(cat "$E2E_DIR/err")"
e2e_shot "$SHOTS/level_picture_turned.png"
changed=$(compare -metric AE -fuzz 5% "$SHOTS/level_picture_start.png" "$SHOTS/level_picture_turned.png" null: 2>&1)
changed=${changed%% *}
[ "${changed%.*}" -ge 10000 ] || e2e_fail "holding Left changed only $changed pixels"
e2e_quit_cleanly 60
echo "ok: level 0 on screen ($lit% lit, $colours colours), Left changes $changed pixels, F10 -> 0"

#!/usr/bin/env bash
# A level played through the keyboard: F1 builds level 0, the welcome banner shows the level
# code, the arrows, space and the camera keys are held for seconds, P pauses (the pause line
# shows) and resumes, F7 goes back to the title, F2 builds again, F10 ends with status 0 and
# nothing on stderr. The screenshots stay in the build folder (game_frame_*.png).
set -u
. "$(dirname "$0")/lib.sh"
SHOTS=$(cd "$(dirname "$1")" && pwd)

# Lit pixels (grey above 0.02: the background is black) in a rectangle of screenshot $1 given as fractions of
# its width and height from the top left: $2 $3 to $4 $5.
lit_pixels() {
  local w h
  read -r w h < <(identify -format "%w %h" "$1")
  convert "$1" -crop "$(awk -v w="$w" -v h="$h" -v a="$2" -v b="$3" -v c="$4" -v d="$5" \
    'BEGIN { printf "%dx%d+%d+%d", (c - a) * w, (d - b) * h, a * w, b * h }')" +repage \
    -colorspace gray -threshold 2% -format "%[fx:round(mean * w * h)]" info:
}

# Grey pixels (the three channels within 0.03, above 0.15) in a rectangle, as lit_pixels: the
# frame's texts are grey, the level behind them is coloured.
grey_pixels() {
  local w h
  read -r w h < <(identify -format "%w %h" "$1")
  convert "$1" -crop "$(awk -v w="$w" -v h="$h" -v a="$2" -v b="$3" -v c="$4" -v d="$5" \
    'BEGIN { printf "%dx%d+%d+%d", (c - a) * w, (d - b) * h, a * w, b * h }')" +repage \
    -fx "(abs(r-g)<0.03 && abs(g-b)<0.03 && r>0.15) ? 1 : 0" -format "%[fx:round(mean * w * h)]" info:
}

# Holds key $1 for $2 seconds.
hold_key() {
  xdotool windowfocus --sync "$QUELB_WINDOW" 2>/dev/null || xdotool windowfocus "$QUELB_WINDOW"
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
  kill -0 "$QUELB_PID" 2>/dev/null || e2e_fail "quelb ended while $1 was held: $(cat "$E2E_DIR/err")"
}

e2e_start_at_title "$1"
e2e_build_level F1
# The first game frame follows the loading screen's last black frames: wait for it.
for _ in $(seq 1 30); do
  e2e_shot "$SHOTS/game_frame_welcome.png"
  [ "$(lit_pixels "$SHOTS/game_frame_welcome.png" 0.38 0.40 0.8 0.5)" -gt 50 ] && break
  sleep 0.5
done
[ "$(grey_pixels "$SHOTS/game_frame_welcome.png" 0.38 0.43 0.66 0.48)" -gt 200 ] ||
  e2e_fail "no welcome banner in game_frame_welcome.png"
[ "$(lit_pixels "$SHOTS/game_frame_welcome.png" 0.0 0.0 0.3 0.12)" -gt 20 ] ||
  e2e_fail "no level code and number in game_frame_welcome.png"

# Waits up to $1 seconds, a screenshot to $2 every 2 seconds, until the command in $3 holds.
wait_for_shot() {
  local i
  for i in $(seq 1 $(($1 / 2))); do
    e2e_shot "$2"
    eval "$3" && return 0
    kill -0 "$QUELB_PID" 2>/dev/null || e2e_fail "quelb ended: $(cat "$E2E_DIR/err")"
    sleep 2
  done
  return 1
}

# The banner freezes the ship for its 45 frames; under a software renderer a frame can take a
# second or more: wait for it to go.
banner=$(grey_pixels "$SHOTS/game_frame_welcome.png" 0.38 0.43 0.66 0.48)
wait_for_shot 300 "$SHOTS/game_frame_flight.png" \
  '[ "$(grey_pixels "$SHOTS/game_frame_flight.png" 0.38 0.43 0.66 0.48)" -lt $((banner / 3)) ]' ||
  e2e_fail "the welcome banner still shows after its frames"

for key in Up Left Right Down; do hold_key "$key" 2; done
xdotool windowfocus "$QUELB_WINDOW"; xdotool keydown Up keydown Left; sleep 2; xdotool keyup Left keyup Up
hold_key space 2
hold_key F3 1
hold_key F4 1
e2e_shot "$SHOTS/game_frame_flight.png"
base=$(grey_pixels "$SHOTS/game_frame_flight.png" 0.04 0.49 0.9 0.53)

e2e_key p
wait_for_shot 120 "$SHOTS/game_frame_pause.png" \
  '[ "$(grey_pixels "$SHOTS/game_frame_pause.png" 0.04 0.49 0.9 0.53)" -gt $((base + 300)) ]' ||
  e2e_fail "no pause line in game_frame_pause.png"
# The pause holds off a second press for 15 frames; then P resumes (the frame state's tests
# check the resume itself: here the camera moves on behind the line, so its pixels cannot tell).
sleep 20
e2e_key p
sleep 5
e2e_shot "$SHOTS/game_frame_resumed.png"

e2e_key F7
e2e_wait_title 300
e2e_build_level F2
sleep 2
e2e_quit_cleanly 60
echo "ok: F1 builds and plays, pause shows its line, F7 back to the title, F2 builds again, F10 -> 0"

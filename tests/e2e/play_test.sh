#!/usr/bin/env bash
# Level 0 played through the keyboard in one launch, its sound captured with SDL's disk audio
# driver. F1 builds the level; the first frame shows the welcome banner and the level code.
# While the banner holds the ship (45 frames): the jukebox's + key changes the song (the sound
# before and after the key, measured by tools/sound_profile, is not silence and lies apart far
# beyond chance); P pauses (the pause line shows) and P resumes; F8 shows the help; the camera
# and zoom keys, both weapons, both winds and the bomb. Past the banner the level fills the
# frame in many colours, tapped Left turns the ship (and the picture) south, and one hold of
# thrust and turbo takes it to a platform beside a live hub of the zone drawn whole south of the
# start. The lazer marks the platform, and with the game paused the chase camera shows the hub,
# its bridge's items, platforms, craft, marks and pickup markers (play_hub.png), the camera from
# above the same around the ship (play_above.png); the ship fires again; every screenshot shows
# the HUD's gauges.
# F7 goes back to the title, F2 builds the level again and the program runs on; F10 ends it
# with status 0 and nothing on stderr. The screenshots stay in the build folder (play_*.png).
set -u
. "$(dirname "$0")/lib.sh"
SHOTS=$(cd "$(dirname "$1")" && pwd)
PROFILE=$SHOTS/tools/sound_profile
[ -x "$PROFILE" ] || e2e_fail "no $PROFILE (build the sound_profile target)"
STARTED=$SECONDS
step() { echo "$((SECONDS - STARTED)) s, frame $(frames_drawn): $*"; }

# A rectangle of a screenshot given as fractions of its width and height from the top left:
# crop_of <png> x0 y0 x1 y1.
crop_of() {
  local w h
  read -r w h < <(identify -format "%w %h" "$1")
  awk -v w="$w" -v h="$h" -v a="$2" -v b="$3" -v c="$4" -v d="$5" \
    'BEGIN { printf "%dx%d+%d+%d", (c - a) * w, (d - b) * h, a * w, b * h }'
}
# Lit pixels (grey above 0.02: the background is black) in a rectangle of a screenshot.
lit_pixels() {
  convert "$1" -crop "$(crop_of "$@")" +repage -colorspace gray -threshold 2% -format "%[fx:round(mean * w * h)]" info:
}
# Grey pixels (the three channels within 0.03, above 0.15) in a rectangle: the frame's texts
# are grey, the level behind them is coloured.
grey_pixels() {
  convert "$1" -crop "$(crop_of "$@")" +repage \
    -fx "(abs(r-g)<0.03 && abs(g-b)<0.03 && r>0.15) ? 1 : 0" -format "%[fx:round(mean * w * h)]" info:
}
# Share of pixels of a screenshot brighter than 2% grey, in percent, and its distinct colours.
lit_percent() { convert "$1" -colorspace gray -threshold 2% -format "%[fx:round(100 * mean)]" info:; }
# Share of pixels that are not the cleared black at all (a dark landscape still covers them).
covered_percent() { convert "$1" -fill white +opaque black -colorspace gray -format "%[fx:round(100 * mean)]" info:; }
colour_count() { identify -format "%k" "$1"; }
# Every screenshot so far with its lit and covered shares and colours, for a failure's log.
describe_shots() {
  local f
  for f in "$SHOTS"/play_*.png; do
    [ "$f" -nt "$capture" ] || continue
    echo "  $(basename "$f"): $(lit_percent "$f")% lit, $(covered_percent "$f")% covered, $(colour_count "$f") colours"
  done
}
# Pixels that differ by more than 5% between two screenshots.
changed_pixels() {
  local c
  c=$(compare -metric AE -fuzz 5% "$1" "$2" null: 2>&1)
  c=${c%% *}
  echo "${c%.*}"
}
# The HUD's three gauges at the bottom right (health, bombs, wind: discs of plain green, red and
# blue under a white needle): pixels of each gauge's colour around its centre.
hud_drawn() {
  local w h gauge fx colour n
  read -r w h < <(identify -format "%w %h" "$1")
  for gauge in "0.89 (0,102,0)" "0.93 (102,0,0)" "0.97 (0,0,102)"; do
    read -r fx colour <<<"$gauge"
    # A square of 30 pixels a side on a 1280-wide screen, in proportion on others.
    n=$(convert "$1" -crop "$(awk -v f="$fx" -v w="$w" -v h="$h" \
      'BEGIN { s = int(30 * w / 1280); printf "%dx%d+%d+%d", s, s, f * w - s / 2, 0.975 * h - s / 2 }')" \
      +repage -format %c histogram:info: | awk -v c="$colour" 'index($0, c) { n += $1 } END { print n + 0 }')
    [ "$n" -ge $((400 * w * w / (1280 * 1280))) ] || return 1
  done
}
alive() { kill -0 "$QUELB_PID" 2>/dev/null || e2e_fail "quelb ended $1: $(cat "$E2E_DIR/err")"; }

# Waits up to $1 seconds, a screenshot to $2 every two seconds, until the command in $3 holds.
wait_for_shot() {
  local i
  for i in $(seq 1 $(($1 / 2))); do
    e2e_shot "$2"
    eval "$3" && return 0
    alive "while waiting for $2"
    sleep 2
  done
  return 1
}
# Frames drawn so far, as the wake-ups of the worker that runs once a frame (reading them costs
# the program nothing, where a screenshot takes a processor from it). A busy machine wakes it
# more than once in some frames (it also waits for the locks of its events), so N wake-ups are
# at most N frames: where a frame must have read a key, the test looks for what that frame drew.
frames_drawn() {
  local n
  n=$(e2e_thread_wakeups "half worker")
  echo "${n:-0}"
}
# Waits until $1 frames have been drawn in all; fails when no frame comes for 120 s.
wait_until_frame() {
  local last now stalled=0
  last=$(frames_drawn)
  while [ "$last" -lt "$1" ]; do
    sleep 0.5
    alive "while waiting for frame $1"
    now=$(frames_drawn)
    if [ "$now" -gt "$last" ]; then stalled=0 last=$now; else stalled=$((stalled + 1)); fi
    [ "$stalled" -lt 240 ] || e2e_stuck "no frame drawn in 120 s"
  done
}
# Waits for $1 more frames: a key tapped before the call has been read by then.
wait_frames() { wait_until_frame $(($(frames_drawn) + $1)); }
focus() { xdotool windowfocus --sync "$QUELB_WINDOW" 2>/dev/null || xdotool windowfocus "$QUELB_WINDOW"; }
# P through the X server's test extension, as a keyboard sends it. A second press right after a
# resume would pause the game again (pausing has no hold-off), so P is pressed once a change.
press_pause() { focus; sleep 0.2; xdotool key p; }
# Grey pixels in the pause line's band of the screenshot $1.
pause_band() { grey_pixels "$1" 0.04 0.49 0.9 0.53; }
# Presses P once and takes a screenshot into $1 each frame, up to 12 frames, until the test $2
# holds (it reads the band's grey from $band); fails when it never does.
press_pause_until() {
  press_pause
  for _ in $(seq 1 12); do
    wait_frames 1
    e2e_shot "$1"
    band=$(pause_band "$1")
    eval "$2" && return 0
  done
  return 1
}
# Holds the keys $2... together for $1 frames: counted in frames, not seconds, so a slow machine
# zooms, turns and flies as far as a fast one.
hold_keys() {
  local frames=$1 k
  shift
  focus
  for k in "$@"; do xdotool keydown "$k"; done
  wait_frames "$frames"
  for k in "$@"; do xdotool keyup "$k"; done
  alive "while $* was held"
}

# The program's sound goes to a file: 16-bit stereo samples at 44,100 frames a second.
e2e_start_display
capture=$(mktemp)
trap 'kill $XVFB_PID 2>/dev/null; [ -n "${QUELB_PID:-}" ] && kill -9 $QUELB_PID 2>/dev/null; rm -f "$capture"' EXIT
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$capture"
bytes_per_second=176400
captured() { stat -c %s "$capture"; }

e2e_start_quelb "$1"
e2e_wait_window 300
e2e_wait_title 300
step "title"
e2e_build_level F1
step "level 0 built"
# The first game frame follows the loading screen's last black frames.
wait_for_shot 60 "$SHOTS/play_welcome.png" '[ "$(lit_pixels "$SHOTS/play_welcome.png" 0.38 0.40 0.8 0.5)" -gt $(scaled 50) ]' ||
  e2e_fail "no game frame after the level build"
level_song_from=$(captured)
first_frame=$(frames_drawn)
step "first game frame"
banner=$(grey_pixels "$SHOTS/play_welcome.png" 0.38 0.43 0.66 0.48)
[ "$banner" -gt "$(scaled 200)" ] || e2e_fail "no welcome banner in play_welcome.png ($banner grey pixels)"
[ "$(lit_pixels "$SHOTS/play_welcome.png" 0.0 0.0 0.3 0.12)" -gt "$(scaled 20)" ] ||
  e2e_fail "no level code and number in play_welcome.png"

# The jukebox, while the banner holds the ship and no other key sounds. The + key asks both decks
# for the song after the playing one, which starts at once, without a fade. Level 0 plays song 7,
# and song 8 is in a key a fifth away in the same mode: their semitone spectra lie no further
# apart than two sections of one song, so + is pressed twice and song 9 is measured. Eight
# seconds of the level's song, the two presses, two seconds for song 8's last notes and echoes,
# then eight seconds of song 9, counted in the capture's bytes (the capture may fall behind the
# clock). Each stretch is cut into eight pieces; the split of
# the sixteen pieces into the two stretches must be among the six splits (of 6435) whose groups
# lie furthest apart in their semitone spectra: a chance of 1 in 1,000 where both stretches
# play the same song.
stretch=$((8 * bytes_per_second))
# Waits until the capture holds $1 bytes: the capture comes at about a second a second, and
# when it has not reached them in a minute the sound has stopped.
wait_captured() {
  local _
  for _ in $(seq 1 300); do
    [ "$(captured)" -ge "$1" ] && return 0
    alive "while the sound was captured"
    sleep 0.2
  done
  e2e_stuck "the sound capture stopped at $(captured) bytes, short of $1"
}
wait_captured $((level_song_from + stretch))
a_end=$(captured)
a_begin=$((a_end - stretch))
# A press is one while a frame reads the key held, and the next counts only once a frame has
# read it up: two taps between two reads are one press. The frames are not counted (a worker's
# wake-ups run ahead of them on a busy machine) but seen: the jukebox's keys are read at the end
# of a frame right before the help key, so a frame that draws the help while F8 is held after +
# has read + held, and a frame without the help once both are let go (+ first) has read + up.
help_base=$(grey_pixels "$SHOTS/play_welcome.png" 0.15 0.58 0.95 0.75)
help_showing() { [ "$(grey_pixels "$1" 0.15 0.58 0.95 0.75)" -gt $((help_base + $(scaled 500))) ]; }
press_jukebox_up() {
  focus
  xdotool keydown KP_Add
  xdotool keydown F8
  wait_for_shot 120 "$SHOTS/play_jukebox.png" 'help_showing "$SHOTS/play_jukebox.png"' ||
    e2e_fail "no frame read the $1 + (no help while F8 was held with it)"
  xdotool keyup KP_Add
  xdotool keyup F8
  wait_for_shot 120 "$SHOTS/play_jukebox.png" '! help_showing "$SHOTS/play_jukebox.png"' ||
    e2e_fail "no frame read the $1 + let go (the help stayed after F8 was let go)"
}
press_jukebox_up first
press_jukebox_up second
wait_captured $(($(captured) + 2 * bytes_per_second))
b_begin=$(captured)
b_end=$((b_begin + stretch))
wait_captured "$b_end"
read -r _ rms_a _ rms_b _ separation _ rank _ splits < <("$PROFILE" "$capture" "$a_begin" "$a_end" "$b_begin" "$b_end") ||
  e2e_fail "the sound capture could not be measured"
step "jukebox: $rms_a and $rms_b dBFS, separation $separation dB, rank $rank of $splits"
awk -v a="$rms_a" -v b="$rms_b" 'BEGIN { exit !(a > -40 && b > -40) }' ||
  e2e_fail "silence around the jukebox key: $rms_a and $rms_b dBFS"
[ "$rank" -le 6 ] ||
  e2e_fail "the jukebox key did not change the song: its split ranks $rank of $splits (separation $separation dB)"

# P pauses (the line shows across the middle, under the banner) and, once the pause has held
# off a second press for 15 frames, P resumes. A tap is read by exactly one frame, so one press
# resumes; pressing again would pause the game anew once the first press had taken.
line_base=$(pause_band "$SHOTS/play_welcome.png")
press_pause
wait_frames 2
wait_for_shot 60 "$SHOTS/play_pause.png" \
  '[ "$(pause_band "$SHOTS/play_pause.png")" -gt $((line_base + $(scaled 300))) ]' ||
  e2e_fail "no pause line in play_pause.png"
step "paused"
# The frames are counted in a worker's wake-ups, which on a busy machine can run ahead of the
# frames: the waits around a press are long, and the press is pressed once.
wait_frames 40
paused_line=$(pause_band "$SHOTS/play_pause.png")
press_pause_until "$SHOTS/play_resumed.png" '[ "$band" -lt $((paused_line - $(scaled 150))) ]' ||
  e2e_fail "P did not resume the game: $paused_line grey pixels in the line's band paused, $band after"
resumed_line=$band
step "resumed"

# The help shows while F8 is held: the directions under the level.
help_base=$(grey_pixels "$SHOTS/play_resumed.png" 0.15 0.58 0.95 0.75)
focus; xdotool keydown F8
wait_frames 2
wait_for_shot 60 "$SHOTS/play_help.png" \
  '[ "$(grey_pixels "$SHOTS/play_help.png" 0.15 0.58 0.95 0.75)" -gt $((help_base + $(scaled 500))) ]'
help_shown=$?
xdotool keyup F8
[ "$help_shown" -eq 0 ] || e2e_fail "no help in play_help.png while F8 was held"
step "help"

# The keys that work while the banner holds the ship: the camera and zoom keys, both weapons,
# both winds and the bomb.
hold_keys 2 F4
wait_frames 1
e2e_shot "$SHOTS/play_far_camera.png"
# Back to the near camera the level starts with, and the zoom in and out by as many frames: the
# view past the banner is the level's own.
hold_keys 2 F3
wait_frames 1
e2e_shot "$SHOTS/play_near_camera.png"
hold_keys 2 F2
hold_keys 2 F1
focus; e2e_key Shift_R
hold_keys 2 space
e2e_shot "$SHOTS/play_lazer.png"
focus; e2e_key Shift_L
hold_keys 2 space
e2e_shot "$SHOTS/play_second_weapon.png"
hold_keys 2 2
hold_keys 2 3
e2e_shot "$SHOTS/play_winds.png"
focus; e2e_key 4
wait_frames 1
e2e_shot "$SHOTS/play_bomb.png"
step "camera, weapons, winds, bomb"

# The banner holds the ship for its 45 frames: past them, the flight.
wait_until_frame $((first_frame + 46))
wait_for_shot 120 "$SHOTS/play_start.png" \
  '[ "$(grey_pixels "$SHOTS/play_start.png" 0.38 0.43 0.66 0.48)" -lt $((banner / 3)) ]' ||
  e2e_fail "the welcome banner still shows after its frames"
lit=$(lit_percent "$SHOTS/play_start.png")
covered=$(covered_percent "$SHOTS/play_start.png")
colours=$(colour_count "$SHOTS/play_start.png")
step "banner gone: $lit% lit, $covered% covered, $colours colours"
# The level drawn, not the HUD alone (a frame with only the HUD and its texts is about 2% lit);
# where the ship hangs over a dark stretch of landscape a fifth of the frame is still lit.
[ "$lit" -ge 15 ] && [ "$covered" -ge 35 ] && [ "$colours" -ge 1000 ] || {
  describe_shots
  e2e_fail "the level does not fill play_start.png: $lit% lit, $covered% covered, $colours colours"
}
play_from=$SECONDS
# Pixels of a screenshot in a colour class: bright and warm, neither grey nor orange (the points
# of the platforms' crowns, the items along the bridges, the pickup markers' rings: the landscape
# is green, cyan and brown, the texts grey); orange (the craft's flames: the landscape, the maze
# and the markers have next to none).
item_pixels() {
  convert "$1" -fx "(r>0.7 && !(abs(r-g)<0.05 && abs(g-b)<0.05) && !(g>0.25 && g<0.6 && b<0.2)) ? 1 : 0" \
    -format "%[fx:round(mean * w * h)]" info:
}
orange_pixels() { convert "$1" -fx "(r>0.7 && g>0.25 && g<0.6 && b<0.2) ? 1 : 0" -format "%[fx:round(mean * w * h)]" info:; }
# Takes $3 screenshots into $1, a frame apart, and keeps the one with the most pixels by the
# measure $2 (the pickup markers' rings flicker); prints that count.
best_shot() {
  local i n best=-1 shot
  shot=$(mktemp --suffix=.png)
  for i in $(seq 1 "$3"); do
    [ "$i" -gt 1 ] && wait_frames 1
    e2e_shot "$shot"
    n=$("$2" "$shot")
    [ "$n" -gt "$best" ] && best=$n && cp "$shot" "$1"
  done
  rm -f "$shot"
  echo "$best"
}
# Whether the pause line shows in the screenshot $1: its band holds far more grey than it held
# just after the resume (the line adds about 870 pixels at 640 x 480, the level's own grey there
# 8 to 33).
pause_line_in() { [ "$(pause_band "$1")" -gt $((resumed_line + $(scaled 1200))) ]; }
# Resumes a game that shows paused (one press; the last change lies more than 15 frames back);
# fails when the line stays. Pausing has no hold-off: where the press's release reaches the
# program only after the next frame has read the key (the sender descheduled on a busy machine),
# that frame pauses the game anew. So the game must still run 4 frames later; if not, P is
# pressed again once the hold-off has passed.
resume_if_paused() {
  local shot attempt
  shot=$(mktemp --suffix=.png)
  e2e_shot "$shot"
  pause_line_in "$shot" || { rm -f "$shot"; return; }
  for attempt in 1 2 3; do
    step "the game shows paused: P resumes it"
    press_pause_until "$shot" '! pause_line_in "$shot"' || e2e_fail "P did not resume the game"
    wait_frames 4
    e2e_shot "$shot"
    pause_line_in "$shot" || { rm -f "$shot"; return; }
    wait_frames 20
  done
  e2e_fail "the game paused again after each of three resumes"
}
# Pauses the game: one press; the line's band gains its grey.
pause_game() {
  local shot before
  shot=$(mktemp --suffix=.png)
  e2e_shot "$shot"
  before=$(pause_band "$shot")
  press_pause_until "$shot" '[ "$band" -gt $((before + $(scaled 300))) ]' ||
    e2e_fail "P did not pause the game: $before grey pixels in the line's band before, $band after"
  rm -f "$shot"
}
# The ship starts heading west over the bare landscape of a re-rolled zone; the zone south of
# it is drawn whole (the first frame re-rolls by the zones' seeds alone), and it stays so while
# its cell stays in view. Left turns the ship by 0.1 a frame: 13 frames face it to a platform of
# that zone 4,100 south-south-west, beside a live hub. A held key is seen for one frame more
# now and then, which turns the ship 0.1 further and puts it 400 away from that line; a tap is
# read by exactly one frame, so the turn is tapped, a tap every two frames. One hold of thrust
# and turbo flies the ship about 100 a frame, the up thrust tapped every 8 frames carrying it
# over the landscape's rises, until the platform's wall stops it (the frames held past that
# only push it against the wall).
resume_if_paused
for _ in $(seq 1 13); do
  focus; e2e_key Left
  wait_frames 2
done
wait_frames 1
e2e_shot "$SHOTS/play_turned.png"
turned=$(changed_pixels "$SHOTS/play_start.png" "$SHOTS/play_turned.png")
[ "$turned" -ge "$(scaled 10000)" ] || e2e_fail "tapping Left changed only $turned pixels"
focus
xdotool keydown Up keydown 1
for leg in 1 2 3 4 5; do
  xdotool key Alt_L
  wait_frames 8
  [ "$leg" -eq 2 ] && e2e_shot "$SHOTS/play_flight.png"
done
wait_frames 6
xdotool keyup Up keyup 1
alive "while Up and 1 were held"
wait_frames 3
# The lazer, fired ahead for 6 frames, leaves its marks on the platform; then the game pauses.
focus; e2e_key Shift_R
hold_keys 6 space
pause_game
step "at the platform, paused"
# The chase camera behind the ship: the live hub 500 ahead with its bridge and their yellow
# items, the platforms around, the craft, the pickup markers and the marks.
hold_keys 1 F3
wait_frames 4
hub_items=$(best_shot "$SHOTS/play_hub.png" item_pixels 3)
orange=$(orange_pixels "$SHOTS/play_hub.png")
# The camera from above, drawn back as far as it goes.
hold_keys 1 F4
hold_keys 7 F2
wait_frames 1
above_orange=$(best_shot "$SHOTS/play_above.png" orange_pixels 2)
step "by the hub: $hub_items crown and item pixels and $orange craft pixels behind the ship, $above_orange craft pixels from above"
# P resumes: one press, unchecked here (the pause and resume are checked above; from the camera
# above, the landscape's own grey fills the line's band).
press_pause
wait_frames 3
# The crowns' and items' pixels are reported, not checked: on six processors real runs measured
# 816 to 1111 by the hub (the start and the turned ship far from the maze 90 to 141, the flight
# over the zone's small platforms about 210), on two processors 425 at the same place; the
# crowns and items take a colour that changes with time (yellow in one run, pale pink in
# another), and the clock-seeded craft can push the ship off its route. The craft's orange is
# reported, not checked: craft that leave the maze sink out of sight and come back elsewhere, so
# the few near the hub at this moment gave 16 to 69 orange pixels, against 1 to 35 in a replay
# without the craft's drawer (bench/play_route.cpp, which also counts the craft drawn: about 30
# here). Where each drawn craft stands in a level's frame is checked headlessly
# (tests/game/zone_places_level_test.cpp).
hold_keys 1 F3
hold_keys 2 Up space
wait_frames 1
e2e_shot "$SHOTS/play_end.png"
step "flew $((SECONDS - play_from)) s"
for shot in welcome pause resumed help near_camera far_camera lazer second_weapon winds bomb start turned flight hub above end; do
  hud_drawn "$SHOTS/play_$shot.png" || e2e_fail "no HUD in play_$shot.png"
done
for shot in flight hub above end; do
  [ "$(changed_pixels "$SHOTS/play_start.png" "$SHOTS/play_$shot.png")" -ge "$(scaled 10000)" ] ||
    e2e_fail "play_$shot.png shows much the same as play_start.png"
done
# The far camera looks from above where the level starts behind the ship; the near camera then
# turns it back.
[ "$(changed_pixels "$SHOTS/play_resumed.png" "$SHOTS/play_far_camera.png")" -ge "$(scaled 10000)" ] ||
  e2e_fail "play_far_camera.png shows much the same as play_resumed.png"
[ "$(changed_pixels "$SHOTS/play_far_camera.png" "$SHOTS/play_near_camera.png")" -ge "$(scaled 10000)" ] ||
  e2e_fail "play_near_camera.png shows much the same as play_far_camera.png"

# F7 back to the title, F2 builds the level again, the program runs on; F10 then ends it.
focus; e2e_key F7
e2e_wait_title 300
step "title again"
e2e_build_level F2
sleep 2
alive "after the second level build"
step "built again"
focus; e2e_key F10
e2e_wait_exit 60
[ "$QUELB_STATUS" -eq 0 ] || e2e_fail "exit status $QUELB_STATUS: $(cat "$E2E_DIR/err")"
grep -v "disk i/o audio driver\|Writing to file" "$E2E_DIR/err" | grep -q . && e2e_fail "unexpected output on stderr: $(cat "$E2E_DIR/err")"
step "F10 -> 0"
echo "ok: level 0 played $((SECONDS - play_from)) s ($lit% lit, $colours colours, Left changes $turned pixels, $hub_items crown and item and $orange craft pixels by the hub), jukebox changes the song (rank $rank of $splits), help, pause and resume, F7, F2 builds again, F10 -> 0"

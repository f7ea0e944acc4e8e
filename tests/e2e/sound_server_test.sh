#!/usr/bin/env bash
# The game's sound through a real sound server, a private PulseAudio with a null sink: the
# game's stream asks the server for at least 45 ms of sound, and its sound reaches the sink at
# the title and in play, keys held and firing. Underruns depend on the machine: they are
# counted and printed, not failed on.
set -u
. "$(dirname "$0")/lib.sh"
e2e_start_sound_server
e2e_start_display
e2e_start_quelb "$1"
e2e_wait_window 300
e2e_wait_title 300
title_peak=$(e2e_sink_peak 4)
at_title=$(e2e_sound_underruns)
e2e_build_level F1
xdotool windowfocus --sync "$QUELB_WINDOW" 2>/dev/null || xdotool windowfocus "$QUELB_WINDOW"
xdotool keydown Up keydown space
play_peak=$(e2e_sink_peak 6)
xdotool keyup Up keyup space
e2e_quit_cleanly 60
log=$PULSE_DIR/log
# The game's is the one playback stream: "Requested tlength=46.44 ms, minreq=11.61 ms".
tlengths=$(sed -n 's/.*Requested tlength=\([0-9.]*\) ms.*/\1/p' "$log")
underruns=$(e2e_sound_underruns)
echo "stream asked for: ${tlengths:-nothing} ms; peaks: title $title_peak, play $play_peak;" \
  "underruns: $at_title at the title, $underruns in all"
[ -n "$tlengths" ] || e2e_fail "the game opened no stream on the server"
for t in $tlengths; do
  awk -v t="$t" 'BEGIN { exit !(t >= 45) }' || e2e_fail "the game's stream asked for only $t ms"
done
[ "$title_peak" -gt 1000 ] || e2e_fail "no sound reached the sink at the title (peak $title_peak)"
[ "$play_peak" -gt 1000 ] || e2e_fail "no sound reached the sink in play (peak $play_peak)"
echo "ok: the game's stream asks for at least 45 ms and its sound reaches the sink"

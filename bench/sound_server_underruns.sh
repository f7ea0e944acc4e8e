#!/bin/bash
# Underruns of the game's stream on a real sound server (a private PulseAudio with a null sink):
# 60 s at the title, then 90 s of play with thrust held and firing (by hand, not in CI).
# Usage: bench/sound_server_underruns.sh [binary] [title seconds] [play seconds]
set -u
here=$(cd "$(dirname "$0")" && pwd)
binary=${1:-$here/../build/quelb}
title_seconds=${2:-60}
play_seconds=${3:-90}
source "$here/../tests/e2e/lib.sh"

e2e_start_sound_server
e2e_start_display
e2e_start_quelb "$binary"
e2e_wait_window 300
e2e_wait_title 300
before=$(e2e_sound_underruns)
sleep "$title_seconds"
title=$(( $(e2e_sound_underruns) - before ))
e2e_build_level F1
xdotool windowfocus --sync "$QUELB_WINDOW" 2>/dev/null || xdotool windowfocus "$QUELB_WINDOW"
before=$(e2e_sound_underruns)
xdotool keydown Up keydown space
sleep "$play_seconds"
xdotool keyup Up keyup space
play=$(( $(e2e_sound_underruns) - before ))
e2e_quit_cleanly 60
sed -n 's/.*\(Requested tlength=.*\)/stream: \1/p' "$PULSE_DIR/log"
echo "title: $title underruns in $title_seconds s"
echo "play: $play underruns in $play_seconds s"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors"

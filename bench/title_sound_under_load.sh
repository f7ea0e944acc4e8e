#!/bin/bash
# Seconds of sound that SDL's disk audio driver writes in 10 s at the title, idle and then
# with a busy loop on every processor (by hand, not in CI). The driver paces itself by sleeps,
# so a busy machine makes it write less: a shortfall here is the driver's lost time, not a gap
# the game would leave on a sound server (tests/e2e/sound_server_test.sh plays through one).
# Usage: bench/title_sound_under_load.sh [binary] [runs]
set -u
here=$(cd "$(dirname "$0")" && pwd)
binary=${1:-$here/../build/quelb}
runs=${2:-2}
source "$here/../tests/e2e/lib.sh"

capture_seconds() {  # seconds of sound written over 10 s of wall time
  local before after
  before=$(stat -c %s "$SDL_DISKAUDIOFILE")
  sleep 10
  after=$(stat -c %s "$SDL_DISKAUDIOFILE")
  awk -v b="$before" -v a="$after" 'BEGIN { printf "%.2f", (a - b) / 176400 }'
}

e2e_start_display
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE
SDL_DISKAUDIOFILE=$(mktemp)
e2e_start_quelb "$binary"
e2e_wait_window 60
e2e_wait_title 90
for run in $(seq 1 "$runs"); do
  idle=$(capture_seconds)
  loops=()
  for _ in $(seq "$(nproc)"); do
    (while :; do :; done) &
    loops+=($!)
  done
  loaded=$(capture_seconds)
  for pid in "${loops[@]}"; do kill "$pid"; done
  wait "${loops[@]}" 2>/dev/null
  echo "run $run: idle $idle s, loaded $loaded s of sound in 10 s (load $(cut -d' ' -f1 /proc/loadavg))"
done
kill -9 "$QUELB_PID" 2>/dev/null
QUELB_PID=
rm -f "$SDL_DISKAUDIOFILE"

#!/usr/bin/env bash
# The title song plays through SDL (captured with SDL's disk audio driver), still sounds after
# its automation recalls a memory on both decks (13.6 s into the song: new effect settings on
# every track while the mixer runs), and F10 still ends the program with status 0 and nothing
# on stderr. The sanitizer builds run it too: the recall and the title's frames run there with
# the mixer, the device's callback and the sound thread.
# SDL's disk driver paces itself by sleeps and loses time on a busy machine (10 s at the title
# with every processor busy wrote 9.2 s of sound): it shows that the song plays and what it
# sounds like, not that it plays without gaps. sound_server_test.sh plays through a real server.
set -u
. "$(dirname "$0")/lib.sh"
e2e_start_display
capture=$(mktemp)
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$capture"
e2e_start_quelb "$1"
e2e_wait_window 300
# Peak of the 16-bit samples in bytes [$1, $1 + $2) of the capture.
peak_of() {
  od -An -td2 -v -w2 -j "$1" -N "$2" "$capture" | awk '{ v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { print m + 0 }'
}
# The title is reached when its song plays: sound in each of the last three blocks of about a
# second, 600,000 bytes in all, longer than any sound effect (at most 500,000 bytes).
block=200000
# Succeeds when each of the three blocks before byte $1 of the capture sounds.
sounding_before() {
  local back
  for back in 1 2 3; do
    [ "$(peak_of $(($1 - back * block)) $block)" -gt 2000 ] || return 1
  done
}
title_song=0
for _ in $(seq 1 600); do
  size=$(stat -c %s "$capture")
  if [ "$size" -gt $((3 * block)) ] && sounding_before "$size"; then
    title_song=1
    break
  fi
  sleep 1
done
# On past the recall: 15 s more of capture than when the song was heard, which began at least
# three blocks into it. The capture grows as the device plays; where the mix falls behind it
# plays silence, so the song may trail the capture by a little: 15 s leaves 1.4 s and the three
# blocks to spare.
past_recall=0
if [ "$title_song" -eq 1 ]; then
  recall_size=$(($(stat -c %s "$capture") + 15 * 176400))
  for _ in $(seq 1 300); do
    kill -0 "$QUELB_PID" 2>/dev/null || e2e_fail "quelb ended at the title: $(cat "$E2E_DIR/err")"
    size=$(stat -c %s "$capture")
    if [ "$size" -gt "$recall_size" ]; then
      sounding_before "$size" && past_recall=1
      break
    fi
    sleep 1
  done
fi
e2e_key F10
e2e_wait_exit 30
[ "$QUELB_STATUS" -eq 0 ] || e2e_fail "exit status $QUELB_STATUS: $(cat "$E2E_DIR/err")"
grep -v "disk i/o audio driver\|Writing to file" "$E2E_DIR/err" | grep -q . && e2e_fail "unexpected output on stderr: $(cat "$E2E_DIR/err")"
peak=$(peak_of 0 "$(stat -c %s "$capture")")
rm -f "$capture"
[ "$title_song" -eq 1 ] || e2e_fail "no lasting sound within ten minutes (peak $peak)"
[ "$past_recall" -eq 1 ] || e2e_fail "the title song fell silent, or stopped, after its memory recall"
echo "ok: title song plays (peak $peak) past its memory recall, F10 -> 0"

#!/usr/bin/env bash
# The title song plays through SDL (captured with SDL's disk audio driver) and F10 still ends
# the program with status 0.
set -u
. "$(dirname "$0")/lib.sh"
e2e_start_display
capture=$(mktemp)
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$capture"
e2e_start_quelb "$1"
e2e_wait_window 60
# Loudest 16-bit sample of the last $1 bytes of the capture.
capture_peak() {
  tail -c "$1" "$capture" | od -An -td2 -v -w2 | awk '{ v = $1 < 0 ? -$1 : $1; if (v > m) m = v } END { print m + 0 }'
}
# The device plays silence from its opening; the song starts after the first frame, which a
# loaded machine takes long to build: wait for sound, then let it play a while.
peak=0
for _ in $(seq 1 120); do
  peak=$(capture_peak 200000)
  [ "$peak" -gt 2000 ] && break
  sleep 1
done
sleep 2
e2e_key F10
e2e_wait_exit 30
[ "$QUELB_STATUS" -eq 0 ] || e2e_fail "exit status $QUELB_STATUS: $(cat "$E2E_DIR/err")"
grep -v "disk i/o audio driver\|Writing to file" "$E2E_DIR/err" | grep -q . && e2e_fail "unexpected output on stderr: $(cat "$E2E_DIR/err")"
# 16-bit samples: the loudest must be well above the noise floor.
rm -f "$capture"
[ "$peak" -gt 2000 ] || e2e_fail "captured audio is silent (peak $peak)"
echo "ok: title song plays (peak $peak), F10 -> 0"

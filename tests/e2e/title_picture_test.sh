#!/usr/bin/env bash
# The title screen shows an animated picture: two screenshots a second apart differ and are not
# black. F1 leaves the title for the game (the picture goes), and F10 then ends with status 0.
set -u
. "$(dirname "$0")/lib.sh"
e2e_start_display
e2e_start_quelb "$1"
e2e_wait_window 60
shots=$(mktemp -d)

shot() { import -window "$QUELB_WINDOW" "$1" 2>/dev/null || import -window root "$1"; }
brightness() { convert "$1" -colorspace gray -format "%[fx:mean]" info:; }
differing_pixels() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1; }

# After the first frame's generation the title animates.
animated=0
for _ in $(seq 1 120); do
  shot "$shots/a.png"
  sleep 1
  shot "$shots/b.png"
  a=$(brightness "$shots/a.png"); b=$(brightness "$shots/b.png")
  changed=$(differing_pixels "$shots/a.png" "$shots/b.png")
  if awk -v a="$a" -v b="$b" -v c="$changed" 'BEGIN { exit !(a > 0.02 && b > 0.02 && c > 1000) }'; then
    animated=1; break
  fi
done
[ "$animated" -eq 1 ] || e2e_fail "the title did not animate (brightness $a, $b; $changed pixels changed)"
title_brightness=$b

e2e_key F1
left=0
for _ in $(seq 1 30); do
  sleep 1
  shot "$shots/c.png"
  c=$(brightness "$shots/c.png")
  if awk -v t="$title_brightness" -v c="$c" 'BEGIN { exit !(c < t / 3) }'; then left=1; break; fi
done
[ "$left" -eq 1 ] || e2e_fail "F1 did not leave the title (brightness $title_brightness, then $c)"

e2e_key F10
e2e_wait_exit 30
[ "$QUELB_STATUS" -eq 0 ] || e2e_fail "exit status $QUELB_STATUS: $(cat "$E2E_DIR/err")"
rm -rf "$shots"
echo "ok: title animates (brightness $a, $b; $changed pixels changed), F1 leaves it ($c), F10 -> 0"

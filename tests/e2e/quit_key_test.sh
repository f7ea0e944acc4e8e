#!/usr/bin/env bash
# The program opens its window, paces its frames, reaches the title with its workers idle,
# and F10 ends it with status 0.
set -u
. "$(dirname "$0")/lib.sh"
e2e_start_display
e2e_start_quelb "$1"
e2e_wait_window 300

# Once the first frame is built, the paced main loop sleeps most of each turn: within a minute
# there must be a 3-second stretch in which its main thread did not use a whole core.
paced=0
for _ in $(seq 1 20); do
  before=$(e2e_main_thread_cpu)
  sleep 3
  after=$(e2e_main_thread_cpu)
  if awk -v a="$before" -v b="$after" 'BEGIN { exit !((b - a) < 2.7) }'; then paced=1; break; fi
done
[ "$paced" -eq 1 ] || e2e_fail "main thread never paced: $before -> $after s in 3 s"

# At the title no worker is given work: each sleeps through the sound device's notifications
# and the frames, waking fewer than 20 times a second.
workers=("scene worker" "sim worker" "half worker")
declare -A woke
for w in "${workers[@]}"; do woke[$w]=$(e2e_thread_wakeups "$w"); done
sleep 3
for w in "${workers[@]}"; do
  [ -n "${woke[$w]}" ] || e2e_fail "no thread named '$w'"
  n=$(( $(e2e_thread_wakeups "$w") - ${woke[$w]} ))
  echo "$w: $n wake-ups in 3 s"
  [ "$n" -lt 60 ] || e2e_fail "$w woke $n times in 3 s at the title"
done

e2e_quit_cleanly 10
echo "ok: window, pacing, idle workers, F10 -> 0"

#!/bin/sh
# Runs a sanitized test program. LeakSanitizer's check at exit stops every thread and scans
# their stacks; now and then its own tracer crashes there ("Tracer caught signal 11") after
# every test has passed and before any leak is reported, on a busy machine several times in a
# row. Only that failure runs the program again, up to three runs in all; where the tracer
# crashed in each, a last run without the leak check must pass, and says that its leaks were
# not checked. A leak report, a sanitizer error or a failed test stands as it is.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
tracer_crashed() {
  grep -q "LeakSanitizer has encountered a fatal error" "$out" &&
    grep -q "^\[  PASSED  \]" "$out" &&
    ! grep -q -e "^\[  FAILED  \]" -e "ERROR: LeakSanitizer: detected memory leaks" \
              -e "ERROR: AddressSanitizer" -e "runtime error:" "$out"
}
for run in 1 2 3; do
  "$@" >"$out" 2>&1
  rc=$?
  cat "$out"
  if [ "$rc" -eq 0 ] || ! tracer_crashed; then exit "$rc"; fi
  echo "run_sanitized: the leak checker's tracer crashed after every test passed (run $run of 3)"
done
echo "run_sanitized: running once more without the leak check; this program's leaks are not checked"
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$@"

#!/bin/sh
# Runs a sanitized test program. LeakSanitizer's check at exit stops every thread and scans
# their stacks; now and then its own tracer crashes there ("Tracer caught signal 11") after
# every test has passed and before any leak is reported. Only that failure runs the program
# once more; a leak report, a sanitizer error or a failed test stands as it is.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" >"$out" 2>&1
rc=$?
cat "$out"
if [ "$rc" -ne 0 ] &&
   grep -q "LeakSanitizer has encountered a fatal error" "$out" &&
   grep -q "^\[  PASSED  \]" "$out" &&
   ! grep -q -e "^\[  FAILED  \]" -e "ERROR: LeakSanitizer: detected memory leaks" \
             -e "ERROR: AddressSanitizer" -e "runtime error:" "$out"; then
  echo "run_sanitized: the leak checker's tracer crashed after every test passed; running again"
  "$@"
  rc=$?
fi
exit "$rc"

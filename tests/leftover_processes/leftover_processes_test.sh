#!/usr/bin/env bash
# Runs scripts/leftover_processes.sh (given as $1) on runs of its own: a
# run that left nothing passes; a process that ends within the time given
# is not counted; a process left with the run's marker is listed, ended and
# fails the check, while a process of another run is left alone. Every
# process started here is ended on the way out, also when a check fails.
set -u
check="$1"
run="leftover-test-$$"
started=()
end_started() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
trap end_started EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
running() { kill -0 "$1" 2>/dev/null && [ "$(ps -o stat= -p "$1" | cut -c1)" != Z ]; }

output=$("$check" "$run" 1 2>&1)
code=$?
[ "$code" -eq 0 ] || fail "a run that left nothing: exit code $code, output: $output"

MV_TEST_RUN="$run" sleep 1 &
started+=($!)
output=$("$check" "$run" 30 2>&1)
code=$?
[ "$code" -eq 0 ] || fail "a process that ends within the time given: exit code $code, output: $output"

MV_TEST_RUN="$run" sleep 300 &
left=$!
started+=("$left")
MV_TEST_RUN="$run-other" sleep 300 &
other=$!
started+=("$other")
output=$("$check" "$run" 1 2>&1)
code=$?
echo "$output"
[ "$code" -eq 1 ] || fail "a process left: exit code $code"
grep -qE "^ *$left +.*sleep 300" <<<"$output" || fail "the process left ($left) is not listed"
grep -qE "^ *$other " <<<"$output" && fail "the process of another run ($other) is listed"
running "$left" && fail "the process left ($left) still runs after the check"
running "$other" || fail "the process of another run ($other) was ended"

[ "$failures" -eq 0 ] && echo "all checks passed"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# Installs what is needed, builds the test tree (Debug, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
werror=OFF
[ -n "${CI:-}" ] && werror=ON
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DMV_SANITIZE=ON -DMV_WERROR="$werror"
cmake --build build-test -j"$(nproc)"
# Every process the run starts carries the run's marker in its environment,
# so that what it leaves running can be found afterwards, whatever its
# parent has become.
run="test-$$-$(date +%s)"
# Each reader is fuzzed for a bounded time first; the test summary then
# closes the output.
MV_TEST_RUN="$run" ./scripts/fuzz.sh
status=0
MV_TEST_RUN="$run" ctest --test-dir build-test --output-on-failure -j"$(nproc)" || status=$?
# Nothing of the run may be left running: a leftover fails the command.
./scripts/leftover_processes.sh "$run" || status=1
exit "$status"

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
# Each reader is fuzzed for a bounded time first; the test summary then
# closes the output.
./scripts/fuzz.sh
ctest --test-dir build-test --output-on-failure -j"$(nproc)"

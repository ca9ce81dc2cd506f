#!/usr/bin/env bash
# Installs what is needed, builds the release tree and starts the game.
# Extra arguments go to the host program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DMV_BUILD_TESTS=OFF -DMV_BUILD_BENCH=OFF
cmake --build build -j"$(nproc)"
host=build/stage/bin/morvane
if [ -x "$host" ]; then
  exec "$host" "$@"
else
  echo "Built the libraries in build/stage; the host program is not built yet."
fi

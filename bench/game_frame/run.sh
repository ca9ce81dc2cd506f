#!/usr/bin/env bash
# Builds the game's frame benchmark in Release and runs it: the host plays a
# seeded level in an 800 x 600 window through the real render plug-in and
# reports the median, 99th-percentile, mean, min and max frame time over the
# frames of play and the start-up time to the first frame.
#
#   bench/game_frame/run.sh [build folder] [-- benchmark arguments]
#
#   build folder         default: build-gbench in the source tree
#   benchmark arguments  e.g. --frames 500, --seed 7, --csv times.txt,
#                        --keep, --window; --visible (headless against a real
#                        X11 window, Xvfb when no DISPLAY), --one-thread (the
#                        device's threads against one), --rounds 3, --busy 8
#                        (see game_frame_bench.cpp)
#   RUNS=n               runs the benchmark n times (default 1)
#
# The benchmark runs headless by default (it sets SDL_VIDEODRIVER=offscreen
# and ALSOFT_DRIVERS=null where they are not set). The software device's own
# settings pass through the environment, e.g.
#
#   D3D9_RASTER_THREADS=1 bench/game_frame/run.sh
#
# Comparing two trees (e.g. before and after a change to the device): copy
# bench/game_frame/ into the other tree if it lacks it, then run this script
# from each tree with a build folder of its own, the same arguments and the
# same RUNS, on a machine as quiet as can be (note `uptime`), and compare the
# medians of the runs' figures:
#
#   RUNS=3 /path/to/old/bench/game_frame/run.sh /path/to/old/build-gbench
#   RUNS=3 /path/to/new/bench/game_frame/run.sh /path/to/new/build-gbench
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
build_dir="${source_dir}/build-gbench"
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
  build_dir="$1"
  shift
fi
[ $# -gt 0 ] && [ "$1" = "--" ] && shift
jobs="${JOBS:-3}"

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DMV_BUILD_TESTS=OFF \
  -DMV_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" -j"$jobs" --target game_frame_bench

uptime
for run in $(seq 1 "${RUNS:-1}"); do
  echo "== run ${run}"
  "$build_dir/bench/game_frame/game_frame_bench" "$@"
done

#!/usr/bin/env bash
# Builds the libFuzzer targets of the readers of untrusted files with clang
# (build-fuzz) and runs each for FUZZ_SECONDS seconds (default 8: the eleven
# targets take under two minutes after the build) on a copy of its seed
# corpus in a temporary folder, so nothing is written into the source tree.
# Exits non-zero when a target finds a crash, a leak or a broken property;
# the failing input is kept and its path printed.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang >/dev/null 2>&1 || ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang not found, fuzzing skipped"
  exit 0
fi

seconds="${FUZZ_SECONDS:-8}"
repo="$(pwd)"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS=-O1 -DCMAKE_CXX_FLAGS=-O1 \
  -DMV_FUZZ=ON -DMV_BUILD_TESTS=OFF -DMV_BUILD_BENCH=OFF -DMV_SANITIZE=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_all

work="$(mktemp -d "${TMPDIR:-/tmp}/mvfuzz.XXXXXX")"
# The targets write every input to a file and read it back: in memory when
# /dev/shm is there (a disk file system may flush each rewritten file, which
# makes fuzzing some fifty times slower).
scratch="$work"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  scratch="$(mktemp -d /dev/shm/mvfuzz.XXXXXX)"
fi
keep=0
cleanup() {
  [ "$scratch" = "$work" ] || rm -rf "$scratch"
  [ "$keep" -eq 1 ] || rm -rf "$work"
}
trap cleanup EXIT

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export LSAN_OPTIONS="suppressions=$repo/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$repo/tests/ubsan.supp"

shopt -s nullglob
targets=(build-fuzz/fuzz-targets/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz.sh: no fuzz targets were built"
  exit 1
fi

failed=()
for target in "${targets[@]}"; do
  name="${target##*/fuzz_}"
  dir="$work/$name"
  mkdir -p "$dir/corpus" "$scratch/$name"
  if [ -d "tests/fuzz/corpus/$name" ]; then
    cp -R "tests/fuzz/corpus/$name/." "$dir/corpus/"
  fi
  # Inputs up to 4096 bytes, or as long as the target's longest seed (saves
  # of the real game are larger).
  maxlen=4096
  for seed in "$dir"/corpus/*; do
    [ -f "$seed" ] || continue
    size=$(stat -c %s "$seed")
    [ "$size" -gt "$maxlen" ] && maxlen=$size
  done
  echo "fuzz.sh: $name for ${seconds}s"
  # Any crash input stays in the work folder; the target's own files go to the scratch folder.
  if (cd "$dir" && TMPDIR="$scratch/$name" "$repo/$target" -max_total_time="$seconds" -max_len="$maxlen" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" >"$dir/output.txt" 2>&1); then
    grep -E '^(stat::number_of_executed_units|#[0-9]+ +DONE)' "$dir/output.txt" || true
  else
    keep=1
    failed+=("$name")
    tail -n 60 "$dir/output.txt"
    echo "fuzz.sh: $name FAILED; its output and failing input are in $dir"
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: failures in: ${failed[*]}"
  exit 1
fi
echo "fuzz.sh: all targets ran clean"

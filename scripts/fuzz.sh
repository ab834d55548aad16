#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for a
# bounded time, starting from the committed seeds in fuzz/corpus/.
#   scripts/fuzz.sh [seconds per target, default 60]
# Exits non-zero when a target crashes, leaks, hangs or runs out of memory;
# the failing input is kept in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

seconds=${1:-60}
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMETRA_FUZZ=ON \
  -DLUMETRA_BUILD_TESTS=OFF -DLUMETRA_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_facade fuzz_init

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/artifacts"
for target in fuzz_facade fuzz_init; do
  # New inputs go to the working corpus; the committed seeds are only read.
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "fuzz: $target for ${seconds} s"
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$target-" "$corpus" "fuzz/corpus/$target" \
    >"$build/$target.log" 2>&1 || {
      tail -n 60 "$build/$target.log" >&2
      echo "fuzz: $target failed; see $build/$target.log and $build/artifacts/" >&2
      exit 1
    }
  grep -E '^stat::number_of_executed_units|DONE' "$build/$target.log" || true
done

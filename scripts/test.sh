#!/usr/bin/env bash
# Builds liblumetra with its tests and runs them.
#   scripts/test.sh             normal build in build/
#   scripts/test.sh --sanitize  AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

build=build
options=(-DLUMETRA_BUILD_BENCHMARKS=ON)  # built, not run, so they keep compiling
if [ "${1:-}" = "--sanitize" ]; then
  build=build-asan
  options=(-DLUMETRA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi

cmake -S . -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

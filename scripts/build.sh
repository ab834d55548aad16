#!/usr/bin/env bash
# Builds liblumetra and runs its demo on a photo (default: the astronaut).
#   scripts/build.sh [photo]
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)"
./build/examples/lumetra_demo "$@"

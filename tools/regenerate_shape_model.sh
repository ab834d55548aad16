#!/usr/bin/env bash
# Rebuilds data/generated/{shape_model.zlib,split_thresholds.f32} from dlib's
# 68-point shape predictor (Debian packages libdlib-dev, libdlib-data,
# libdeflate-dev). The output is deterministic, so rerunning leaves the
# committed files unchanged.
#   tools/regenerate_shape_model.sh [model.dat]
set -euo pipefail
cd "$(dirname "$0")/.."

model=${1:-/usr/share/dlib/shape_predictor_68_face_landmarks.dat}
out=data/generated

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Only dlib's header-only serialization is used, so -ldlib is not strictly
# needed with Debian's dlib; it is linked anyway as the dlib build expects.
g++ -std=c++17 -O2 -Wall -Wextra -I. \
    $(pkg-config --cflags dlib-1 libdeflate) \
    -o "$work/convert_shape_model" tools/convert_shape_model.cpp \
    -ldlib -lpthread $(pkg-config --libs libdeflate)

mkdir -p "$out"
"$work/convert_shape_model" "$model" "$out/shape_model.zlib" "$out/split_thresholds.f32"

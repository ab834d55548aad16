#!/usr/bin/env bash
# Installs the Debian packages liblumetra builds against and extracts the
# sample photo (skimage's public-domain astronaut portrait) into testdata/.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake pkg-config clang libclang-rt-dev libgtest-dev libgmock-dev libbenchmark-dev
          libopencv-dev libyuv-dev libdeflate-dev android-liblog-dev opencv-data
          libdlib-data libdlib-dev)

source scripts/debian_packages.sh
install_missing setup "${packages[@]}"

photo=testdata/astronaut.png
if [ ! -s "$photo" ]; then
  echo "setup: extracting $photo from python3-skimage"
  work=$(mktemp -d)
  chmod 755 "$work"
  trap 'rm -rf "$work"' EXIT
  if ! (cd "$work" && apt-get download -qq python3-skimage >/dev/null 2>&1); then
    "${sudo_cmd[@]}" apt-get update -qq  # no package lists yet
    (cd "$work" && apt-get download -qq python3-skimage >/dev/null)
  fi
  dpkg -x "$work"/python3-skimage_*.deb "$work/x"
  found=$(find "$work/x" -name astronaut.png | head -n 1)
  [ -n "$found" ] || { echo "setup: astronaut.png not found in python3-skimage" >&2; exit 1; }
  mkdir -p testdata
  cp "$found" "$photo"
fi

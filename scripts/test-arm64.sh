#!/usr/bin/env bash
# Cross-builds liblumetra for 64-bit Arm (aarch64 Linux) with Debian's cross
# compiler and runs the whole test suite under qemu-user.
#   scripts/test-arm64.sh
# The aarch64 sysroot is made from Debian's arm64 packages in build-arm64/sysroot
# without installing any of them into the machine's dpkg database (multiarch
# arm64 -dev packages would replace the amd64 ones the x86 build uses); it is
# kept and reused once complete. The build goes to build-arm64/build.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh  # cmake, pkg-config, the cascade (opencv-data) and the photo

triplet=aarch64-linux-gnu
work=$PWD/build-arm64
sysroot=$work/sysroot
build=$work/build

source scripts/debian_packages.sh
install_missing test-arm64 g++-aarch64-linux-gnu qemu-user-static

# What the build and the tests link against, for arm64; apt adds the closure.
# libopencv-dev holds OpenCV's CMake package files (and so pulls in every module).
sysroot_packages=(libc6-dev libstdc++-12-dev libgcc-12-dev libopencv-dev
                  libopencv-core-dev libopencv-imgproc-dev libopencv-objdetect-dev libopencv-imgcodecs-dev
                  libyuv-dev libdeflate-dev android-liblog-dev libgtest-dev libgmock-dev libbenchmark-dev)
stamp=$sysroot/.complete
want="${sysroot_packages[*]}"

make_sysroot() {
  local apt_dir=$work/apt
  rm -rf "$sysroot" "$apt_dir"
  mkdir -p "$apt_dir"/lists/partial "$apt_dir"/cache/archives/partial "$apt_dir"/etc/preferences.d "$sysroot"
  : >"$apt_dir"/status
  # A private apt state that knows only arm64 and has nothing installed; the
  # package sources are the machine's own. Read last (-c), it also drops the
  # machine's hooks, which are about the machine's own packages.
  cat >"$apt_dir"/apt.conf <<END
APT::Architecture "arm64";
#clear APT::Architectures;
APT::Architectures { "arm64"; };
Dir::State "$apt_dir";
Dir::State::Lists "$apt_dir/lists";
Dir::State::status "$apt_dir/status";
Dir::Cache "$apt_dir/cache";
Dir::Etc::Preferences "$apt_dir/etc/preferences";
Dir::Etc::PreferencesParts "$apt_dir/etc/preferences.d";
Debug::NoLocking "true";
APT::Sandbox::User "root";
#clear APT::Update::Pre-Invoke;
#clear APT::Update::Post-Invoke;
#clear APT::Update::Post-Invoke-Success;
#clear DPkg::Pre-Invoke;
#clear DPkg::Post-Invoke;
#clear DPkg::Pre-Install-Pkgs;
END
  local apt_opts=(-c "$apt_dir"/apt.conf)
  echo "test-arm64: downloading the arm64 packages of the sysroot"
  apt-get "${apt_opts[@]}" update -qq
  apt-get "${apt_opts[@]}" install -y -qq --download-only --no-install-recommends "${sysroot_packages[@]}" >/dev/null
  local debs=("$apt_dir"/cache/archives/*.deb)
  echo "test-arm64: unpacking ${#debs[@]} packages into $sysroot"
  printf '%s\0' "${debs[@]}" | xargs -0 -P "$(nproc)" -I{} dpkg -x {} "$sysroot"

  # Absolute links would point into the host's tree: make them relative.
  find "$sysroot" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
    local target
    target=$(readlink "$link")
    ln -sfn "$(realpath -ms --relative-to="$(dirname "$link")" "$sysroot$target")" "$link"
  done

  # The library links that update-alternatives would make when the packages
  # are configured (libblas.so.3, liblapack.so.3); the highest priority wins.
  for deb in "${debs[@]}"; do dpkg-deb -I "$deb" postinst 2>/dev/null || true; done \
    | sed -e ':a' -e '/\\$/{N;s/\\\n//;ba}' | tr '\t' ' ' \
    | { grep -oE 'update-alternatives +--install +/(usr/)?lib/[^ ]+ +[^ ]+ +/[^ ]+ +[0-9]+' || true; } \
    | awk '{print $6, $3, $5}' | sort -k1,1nr | awk '!seen[$2]++ {print $2, $3}' \
    | while read -r link target; do
        if [ -e "$sysroot$target" ]; then
          ln -sfn "$(realpath -ms --relative-to="$(dirname "$sysroot$link")" "$sysroot$target")" "$sysroot$link"
        fi
      done

  echo "$want" >"$stamp"
  rm -rf "$apt_dir"
}

if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  make_sysroot
fi

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/$triplet.toolchain.cmake -DLUMETRA_SYSROOT="$sysroot" \
  -DLUMETRA_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

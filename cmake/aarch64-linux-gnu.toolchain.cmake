# Cross-compiles for 64-bit Arm Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu) against a sysroot of Debian's arm64 packages, as
# scripts/test-arm64.sh makes it; programs built for Arm run under qemu-user.
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.toolchain.cmake [-DLUMETRA_SYSROOT=<dir>]
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(LUMETRA_SYSROOT "${CMAKE_CURRENT_LIST_DIR}/../build-arm64/sysroot" CACHE PATH "aarch64 sysroot")
get_filename_component(LUMETRA_SYSROOT "${LUMETRA_SYSROOT}" ABSOLUTE)
if(NOT EXISTS "${LUMETRA_SYSROOT}/usr/include")
  message(FATAL_ERROR "no aarch64 sysroot in ${LUMETRA_SYSROOT}: scripts/test-arm64.sh makes one")
endif()
# The compiler checks CMake runs in their own projects see the same sysroot.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LUMETRA_SYSROOT)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_ASM_COMPILER aarch64-linux-gnu-gcc)

set(CMAKE_SYSROOT "${LUMETRA_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${LUMETRA_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the sysroot's .pc files and prefixes their paths with it.
set(ENV{PKG_CONFIG_LIBDIR}
    "${LUMETRA_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${LUMETRA_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${LUMETRA_SYSROOT}")

# Tests, test discovery and anything else CMake runs for the target go through
# qemu, which finds the dynamic loader and the libraries in the sysroot.
find_program(LUMETRA_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${LUMETRA_QEMU_AARCH64};-L;${LUMETRA_SYSROOT}")

# Debian keeps liblog in an android/ subfolder that libraries needing it name
# in their run path; a cross linker reads no run path, so it is told here
# (a host linking the installed liblumetra.so needs it).
foreach(kind EXE SHARED MODULE)
  string(APPEND CMAKE_${kind}_LINKER_FLAGS_INIT " -Wl,-rpath-link,${LUMETRA_SYSROOT}/usr/lib/aarch64-linux-gnu/android")
endforeach()

# Installs the built library into a fresh prefix, then configures, builds and
# runs the host project examples/host against that prefix alone: the
# astronaut photo must give one face listed and one masked.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DHOST_SOURCE=... -DPHOTO=... -DCASCADE=...
#         [-DCONFIG=...] [-DGENERATOR=...] [-DMAKE_PROGRAM=...] [-DC_COMPILER=...] [-DCXX_COMPILER=...]
#         [-DBUILD_TYPE=...] [-DCXX_FLAGS=...] [-DLINKER_FLAGS=...] [-DTOOLCHAIN_FILE=...] [-DSYSROOT=...]
#         [-DCXX_COMPILER_TARGET=...] [-DEMULATOR=a|b|c] -P CheckInstall.cmake
set(prefix ${WORK_DIR}/prefix)
set(host_build ${WORK_DIR}/host-build)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(config_args "")
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()
run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${config_args})

# The exported package names nothing of the source or build tree, and keeps
# libyuv, libdeflate and liblog to the library.
file(GLOB package_files ${prefix}/lib*/cmake/lumetra/*.cmake)
if(NOT package_files)
  message(FATAL_ERROR "no CMake package installed under ${prefix}")
endif()
foreach(file IN LISTS package_files)
  file(READ ${file} text)
  get_filename_component(source_root ${HOST_SOURCE}/../.. ABSOLUTE)
  foreach(forbidden ${source_root} ${BUILD_DIR} yuv deflate android)
    string(FIND "${text}" "${forbidden}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${file} mentions ${forbidden}")
    endif()
  endforeach()
endforeach()

# Configure the host like the library: same generator, compilers, build type
# and flags (the sanitizers among them), and the toolchain of a cross build.
set(configure_args -S ${HOST_SOURCE} -B ${host_build} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
if(GENERATOR)
  list(APPEND configure_args -G ${GENERATOR})
endif()
foreach(pair MAKE_PROGRAM:CMAKE_MAKE_PROGRAM C_COMPILER:CMAKE_C_COMPILER CXX_COMPILER:CMAKE_CXX_COMPILER
             BUILD_TYPE:CMAKE_BUILD_TYPE CXX_FLAGS:CMAKE_CXX_FLAGS LINKER_FLAGS:CMAKE_EXE_LINKER_FLAGS
             TOOLCHAIN_FILE:CMAKE_TOOLCHAIN_FILE SYSROOT:CMAKE_SYSROOT CXX_COMPILER_TARGET:CMAKE_CXX_COMPILER_TARGET)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 mine)
  list(GET pair 1 theirs)
  if(${mine})
    list(APPEND configure_args "-D${theirs}=${${mine}}")
  endif()
endforeach()
if(TOOLCHAIN_FILE)
  # A toolchain may search packages only below its sysroot: name the package directly.
  file(GLOB package_dir LIST_DIRECTORIES true ${prefix}/lib*/cmake/lumetra)
  list(APPEND configure_args -Dlumetra_DIR=${package_dir})
endif()
run("configuring the host project" ${CMAKE_COMMAND} ${configure_args})
run("building the host project" ${CMAKE_COMMAND} --build ${host_build} ${config_args})

set(host_program ${host_build}/lumetra_host)
if(CONFIG AND NOT EXISTS ${host_program})
  set(host_program ${host_build}/${CONFIG}/lumetra_host)
endif()
string(REPLACE "|" ";" emulator "${EMULATOR}")
run("running the host program" ${emulator} ${host_program} ${PHOTO} ${CASCADE})
message(STATUS "host program: ${run_output}")
if(NOT run_output MATCHES "^1 face\\(s\\) listed, 1 masked, [1-9][0-9]* mask pixels at 255\n")
  message(FATAL_ERROR "the host program did not list and mask one face:\n${run_output}")
endif()

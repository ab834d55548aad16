# Fails when a file of the library includes a folder above its own. From the
# top: interface/ (the facade), detect/, then landmark/ and imageutil/ side by
# side, then common/ (the shared records), then data/ and platform/.
#   cmake -DSOURCE_DIR=<source root> -P CheckLayers.cmake
set(rank_interface 4)
set(rank_detect 3)
set(rank_landmark 2)
set(rank_imageutil 2)
set(rank_common 1)
set(rank_data 0)
set(rank_platform 0)
set(folders interface detect landmark imageutil common data platform)

set(violations "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
  foreach(file IN LISTS files)
    file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^#include \"[a-z_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" target "${line}")
      if(NOT DEFINED rank_${target})
        continue()
      endif()
      if(NOT target STREQUAL folder AND NOT rank_${target} LESS rank_${folder})
        string(APPEND violations "  ${file}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "includes that reach up or sideways:\n${violations}")
endif()

# Runs lumetra_demo for CTest. MODE=photo: the default photo gives its three
# files and a face, and -v shows the library's debug-priority Init line; MODE=errors: each bad invocation exits 1 or 2 with one line.
#   cmake -DDEMO=<lumetra_demo> [-DEMULATOR=<command list>] -DMODE=photo|errors -DOUT=<dir> -P CheckDemo.cmake
# EMULATOR (CMAKE_CROSSCOMPILING_EMULATOR, may be empty) starts a cross-compiled demo.
file(REMOVE_RECURSE "${OUT}")

if(MODE STREQUAL "photo")
  execute_process(COMMAND ${EMULATOR} "${DEMO}" -v --out "${OUT}" RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lumetra_demo exited with '${rc}': ${err}")
  endif()
  if(NOT err MATCHES "QRXglowkit D [^\n]* init success")
    message(FATAL_ERROR "-v shows no debug-priority Init line: ${err}")
  endif()
  foreach(suffix faces.json mask.png overlay.png)
    if(NOT EXISTS "${OUT}/astronaut.${suffix}")
      message(FATAL_ERROR "missing ${OUT}/astronaut.${suffix}")
    endif()
  endforeach()
  file(READ "${OUT}/astronaut.faces.json" json)
  if(NOT json MATCHES "\"faces\": \\[\\[")
    message(FATAL_ERROR "no face listed: ${json}")
  endif()
elseif(MODE STREQUAL "errors")
  file(MAKE_DIRECTORY "${OUT}")
  file(WRITE "${OUT}/short.nv21" "0123456789")
  set(cases
    "${OUT}/no-such-photo.png"
    "--rotation|45"
    "--size|64x64|${OUT}/short.nv21"
    "--size|63x64|${OUT}/short.nv21"
    "${OUT}/short.nv21")
  # One case per entry, its arguments separated by "|".
  foreach(args IN LISTS cases)
    string(REPLACE "|" " " shown "${args}")
    string(REPLACE "|" ";" argv "${args}")
    execute_process(COMMAND ${EMULATOR} "${DEMO}" --out "${OUT}/out" ${argv} RESULT_VARIABLE rc ERROR_VARIABLE err)
    string(STRIP "${err}" err)
    if(NOT (rc EQUAL 1 OR rc EQUAL 2))
      message(FATAL_ERROR "'${shown}': exit '${rc}', want 1 or 2 (${err})")
    endif()
    if(err STREQUAL "" OR err MATCHES "\n")
      message(FATAL_ERROR "'${shown}': want one line on stderr, got '${err}'")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "MODE must be photo or errors")
endif()

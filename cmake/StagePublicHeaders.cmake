# Copies the public headers into one folder as they are installed under
# include/lumetra/: an include of another public header by its source path
# ("landmark/QRXLandMarkDetect.h") becomes an include by name, found beside
# it. Any other quoted include is an error: the installed headers must
# compile without the source tree.
#   cmake -DSOURCE_DIR=<root> -DOUTPUT_DIR=<dir> -DHEADERS=<a.h|dir/b.h|...> -P StagePublicHeaders.cmake
string(REPLACE "|" ";" headers "${HEADERS}")
foreach(header IN LISTS headers)
  get_filename_component(name ${header} NAME)
  if(DEFINED public_${name})
    message(FATAL_ERROR "two public headers named ${name}")
  endif()
  set(public_${name} ${header})
endforeach()

file(MAKE_DIRECTORY ${OUTPUT_DIR})
foreach(header IN LISTS headers)
  file(READ ${SOURCE_DIR}/${header} text)
  string(REGEX MATCHALL "#include \"[^\"]+\"" includes "${text}")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "#include \"([^\"]+)\"" "\\1" included "${line}")
    get_filename_component(name ${included} NAME)
    if(NOT DEFINED public_${name} OR NOT public_${name} STREQUAL included)
      message(FATAL_ERROR "${header} includes ${included}, which is not installed")
    endif()
    string(REPLACE "${line}" "#include \"${name}\"" text "${text}")
  endforeach()

  get_filename_component(name ${header} NAME)
  file(WRITE ${OUTPUT_DIR}/${name} "${text}")
endforeach()

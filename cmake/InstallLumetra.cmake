# Install rules and the CMake package: liblumetra.so, libQRXCommonUtils.so,
# the public headers under include/lumetra/ and lib/cmake/lumetra/, so that a
# host writes find_package(lumetra CONFIG REQUIRED) and links lumetra::lumetra.
include(CMakePackageConfigHelpers)

# The facade, the records and the descriptor it uses, and QRXFaceDetect.h with
# what it includes (for hosts that read the face states).
set(lumetra_public_headers
  interface/QRXFaceDetectInterface.h
  detect/QRXFaceDetect.h
  landmark/QRXLandMarkDetect.h
  common/QRXFaceTypes.h
  common/LumetraExport.h
  platform/qrx_utils/QRXCommonUtils.h)

# Installed side by side, they include one another by name.
set(staged_dir ${PROJECT_BINARY_DIR}/include/lumetra)
set(staged_headers "")
set(header_sources "")
foreach(header IN LISTS lumetra_public_headers)
  get_filename_component(name ${header} NAME)
  list(APPEND staged_headers ${staged_dir}/${name})
  list(APPEND header_sources ${PROJECT_SOURCE_DIR}/${header})
endforeach()
string(REPLACE ";" "|" header_arg "${lumetra_public_headers}")
add_custom_command(
  OUTPUT ${staged_headers}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUTPUT_DIR=${staged_dir} -DHEADERS=${header_arg}
          -P ${PROJECT_SOURCE_DIR}/cmake/StagePublicHeaders.cmake
  DEPENDS ${header_sources} ${PROJECT_SOURCE_DIR}/cmake/StagePublicHeaders.cmake
  COMMENT "Staging the public headers"
  VERBATIM)
add_custom_target(lumetra_public_headers ALL DEPENDS ${staged_headers})

install(TARGETS lumetra QRXCommonUtils EXPORT lumetraTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${staged_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lumetra)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/lumetra)
install(EXPORT lumetraTargets NAMESPACE lumetra:: DESTINATION ${package_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/lumetraConfig.cmake.in
  ${PROJECT_BINARY_DIR}/lumetraConfig.cmake INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/lumetraConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/lumetraConfig.cmake ${PROJECT_BINARY_DIR}/lumetraConfigVersion.cmake
  DESTINATION ${package_dir})

# What a firmware build installs (cmake --install, with CMAKE_INSTALL_PREFIX and DESTDIR):
# the library, its headers under include/custom/, the pkg-config module libcustom and the
# CMake package libcustom with the target libcustom::custom. The simulator is the separate
# component "switchsim" (sim/), installed only when asked for.
include(CMakePackageConfigHelpers)

set(CUSTOM_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/libcustom)

set_target_properties(custom PROPERTIES EXPORT_NAME custom)
install(TARGETS custom EXPORT libcustomTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/custom DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT Development FILES_MATCHING PATTERN "*.h")

install(EXPORT libcustomTargets NAMESPACE libcustom:: DESTINATION ${CUSTOM_CMAKE_DIR}
  COMPONENT Development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/libcustomConfig.cmake.in
  ${PROJECT_BINARY_DIR}/libcustomConfig.cmake INSTALL_DESTINATION ${CUSTOM_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/libcustomConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/libcustomConfig.cmake ${PROJECT_BINARY_DIR}/libcustomConfigVersion.cmake
  DESTINATION ${CUSTOM_CMAKE_DIR} COMPONENT Development)

# pkg-config paths below ${prefix}, so that a sysroot or a moved staging keeps them right.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(CUSTOM_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(CUSTOM_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/libcustom.pc.in ${PROJECT_BINARY_DIR}/libcustom.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/libcustom.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT Development)

# Install rules: the two shared libraries, the headers a solver module compiles
# against (the library's, and the host declarations its signatures use), a
# CMake package (find_package(dorvutil CONFIG), target dorvutil::dorvutil) and
# a pkg-config file.
include(CMakePackageConfigHelpers)

set(DORV_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/dorvutil)

# libdorvutil.so finds libdorvhost.so beside it.
set_target_properties(dorvutil dorvhost PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS dorvutil dorvhost EXPORT dorvutilTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

install(FILES ${PROJECT_SOURCE_DIR}/include/dorvutil.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/dorvutil DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
# The host declarations go beside dorvhost/host.h, which includes them by bare name.
file(GLOB DORV_HOST_HEADERS ${PROJECT_SOURCE_DIR}/src/host/*.h ${PROJECT_SOURCE_DIR}/host/include/dorvhost/*.h)
install(FILES ${DORV_HOST_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/dorvhost)

install(EXPORT dorvutilTargets NAMESPACE dorvutil:: DESTINATION ${DORV_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/dorvutilConfig.cmake.in
  ${PROJECT_BINARY_DIR}/dorvutilConfig.cmake INSTALL_DESTINATION ${DORV_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/dorvutilConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/dorvutilConfig.cmake ${PROJECT_BINARY_DIR}/dorvutilConfigVersion.cmake
  DESTINATION ${DORV_CMAKE_DIR})

# The .pc file locates the prefix from its own place, so the tree can be moved
# or installed with --prefix.
file(RELATIVE_PATH DORV_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" DORV_PC_TO_PREFIX "${DORV_PC_TO_PREFIX}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/dorvutil.pc.in ${PROJECT_BINARY_DIR}/dorvutil.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/dorvutil.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

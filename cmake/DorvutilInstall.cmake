# Install rules: the shared libraries, the headers a solver module compiles
# against (the library's, and the host declarations its signatures use), the
# QP solver's library and headers, one CMake package for both
# (find_package(dorvutil CONFIG): targets dorvutil::dorvutil and
# dorvutil::dorvqp) and a pkg-config file for each.
include(CMakePackageConfigHelpers)

set(DORV_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/dorvutil)

# Each library finds the ones it needs beside it.
set_target_properties(dorvutil dorvhost dorvqp PROPERTIES INSTALL_RPATH "$ORIGIN")
install(TARGETS dorvutil dorvhost dorvqp EXPORT dorvutilTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

install(FILES ${PROJECT_SOURCE_DIR}/include/dorvutil.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/dorvutil DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
# The host declarations go beside dorvhost/host.h, which includes them by bare name.
file(GLOB DORV_HOST_HEADERS ${PROJECT_SOURCE_DIR}/src/host/*.h ${PROJECT_SOURCE_DIR}/host/include/dorvhost/*.h)
install(FILES ${DORV_HOST_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/dorvhost)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/dorvqp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")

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
foreach(pc dorvutil dorvqp)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

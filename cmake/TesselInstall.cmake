# cmake --install: the public headers, libTessel.so, the tessel tool, the CMake package
# (find_package(Tessel) gives Tessel::Tessel) and the pkg-config file tessel.pc.

include(CMakePackageConfigHelpers)

set(TESSEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tessel)

install(TARGETS Tessel EXPORT TesselTargets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS tessel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY include/tessel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        FILES_MATCHING PATTERN "*.h")

install(EXPORT TesselTargets NAMESPACE Tessel:: DESTINATION ${TESSEL_CMAKE_DIR})
configure_package_config_file(cmake/TesselConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/TesselConfig.cmake
                              INSTALL_DESTINATION ${TESSEL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TesselConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TesselConfig.cmake
              ${PROJECT_BINARY_DIR}/TesselConfigVersion.cmake
        DESTINATION ${TESSEL_CMAKE_DIR})

# The pkg-config file finds its prefix from its own place, so the tree may be installed anywhere
# (cmake --install --prefix).
file(RELATIVE_PATH TESSEL_PC_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" TESSEL_PC_PREFIX ${TESSEL_PC_PREFIX})
configure_file(cmake/tessel.pc.in ${PROJECT_BINARY_DIR}/tessel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tessel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

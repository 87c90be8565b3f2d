# Installation, the CMake package, pkg-config metadata and the Debian package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(PICTOPAK_SUMMARY "Packs a 48x48 one-bit face picture into printable text")
set(_pictopak_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/pictopak)

# ---- Library, headers, tool and manual page --------------------------------
install(TARGETS pictopak EXPORT pictopakTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/pictopak.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(EXISTS ${PROJECT_SOURCE_DIR}/include/pictopak.hpp)
  install(FILES ${PROJECT_SOURCE_DIR}/include/pictopak.hpp
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()
if(TARGET pictopak_tool)
  install(TARGETS pictopak_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  configure_file(${PROJECT_SOURCE_DIR}/docs/pictopak.1.in ${PROJECT_BINARY_DIR}/pictopak.1 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pictopak.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# ---- CMake package: find_package(pictopak CONFIG) --------------------------
install(EXPORT pictopakTargets NAMESPACE pictopak:: DESTINATION ${_pictopak_cmake_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/pictopakConfig.cmake.in
  ${PROJECT_BINARY_DIR}/pictopakConfig.cmake INSTALL_DESTINATION ${_pictopak_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/pictopakConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/pictopakConfig.cmake
  ${PROJECT_BINARY_DIR}/pictopakConfigVersion.cmake DESTINATION ${_pictopak_cmake_dir})

# ---- pkg-config ------------------------------------------------------------
# The prefix is only known at install time (cmake --install --prefix, or the
# packaging prefix under CPack), so the file is written in two steps: here
# with everything else, and at install time with the prefix.
set(PC_PREFIX "@CMAKE_INSTALL_PREFIX@")
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/pictopak.pc.in ${PROJECT_BINARY_DIR}/pictopak.pc.in @ONLY)
install(CODE "configure_file(\"${PROJECT_BINARY_DIR}/pictopak.pc.in\" \
\"${PROJECT_BINARY_DIR}/pictopak.pc\" @ONLY)")
install(FILES ${PROJECT_BINARY_DIR}/pictopak.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# ---- Debian package: cpack -G DEB ------------------------------------------
set(CPACK_PACKAGE_CONTACT "pictopak maintainers <maintainers@pictopak.invalid>"
  CACHE STRING "Maintainer named in the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pictopak)
set(CPACK_PACKAGE_VENDOR "pictopak maintainers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PICTOPAK_SUMMARY}")
set(CPACK_PACKAGE_DESCRIPTION
  "pictopak packs a 48x48 one-bit picture of a face into at most 608 base-94
printable characters, in lines of at most 79 columns, and unpacks it again
bit-exactly. This package holds the shared library with its plain C
interface, the C and C++ headers, the CMake and pkg-config files for
building against it, and the pictopak command-line tool.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tool links to the library of the same package; dpkg-shlibdeps runs in
# the staging directory and must be told where that library lies in it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS usr/${CMAKE_INSTALL_LIBDIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
include(CPack)

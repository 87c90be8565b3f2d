# Installation: the library, its headers, the tool, the CMake package and the
# pkg-config metadata. The Debian packages are built from debian/.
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
  # The installed tool finds the library beside it under any prefix: its run
  # path is relative to where it lies. Distributions that install into the
  # loader's own directories turn this off with CMAKE_SKIP_INSTALL_RPATH.
  file(RELATIVE_PATH _pictopak_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(pictopak_tool PROPERTIES INSTALL_RPATH "$ORIGIN/${_pictopak_bin_to_lib}")
  install(TARGETS pictopak_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  configure_file(${PROJECT_SOURCE_DIR}/docs/pictopak.1.in ${PROJECT_BINARY_DIR}/pictopak.1 @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pictopak.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # Shell completion where bash-completion and Debian's zsh look for it.
  install(FILES ${PROJECT_SOURCE_DIR}/tools/completion/pictopak.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME pictopak)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/completion/_pictopak
    DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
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
# prefix of a package build), so the file is written in two steps: here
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

# What `cmake --install` puts in a prefix: the program and its encoder
# library, and for the programs of others the library's header, its
# packages (pkg-config and CMake, outside Windows), the documents, the
# worked example and the licences.
#
# Windows finds a DLL in the program's own directory, so both go to bin/ (a
# DLL is a runtime file to CMake), with the import library and the
# module-definition file in lib/. Elsewhere the library goes to the
# install's library directory (GNUInstallDirs: lib/, or lib/<multiarch>/
# under /usr on Debian) and the program finds it through its run path,
# relative to itself, so the prefix can be moved as a whole
# (driver/CMakeLists.txt). The packages find the prefix from where they lie,
# for the same reason.
install(TARGETS vorx_demo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS vorx_enc EXPORT vorx_enc_targets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
set_target_properties(vorx_enc_header PROPERTIES EXPORT_NAME headers)
install(TARGETS vorx_enc_header EXPORT vorx_enc_targets)
if(NOT WIN32)
  install(FILES include/vorx_enc/vorx_enc.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vorx_enc)
endif()
if(MINGW)
  install(FILES ${VORX_ENC_DEF_FILE} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

# The documents keep the places they have in the source tree, below
# ${doc_dir} (share/doc/vorx_demo/; the zip's root on Windows), so that every
# link between them leads to a file of the install
# (tests/build_checks/installed_links.py).
# On Windows every text file in CR LF line ends, and the README the zip's
# own, for a Windows user (cmake/windows_text_files.cmake).
set(documents LICENSE THIRD_PARTY_NOTICES.txt docs/vorx_enc.md docs/files_and_failures.md docs/windows.md
  docs/benchmarks.md bench/RESULTS.md examples/encode_wav.c)
if(WIN32)
  include(${PROJECT_SOURCE_DIR}/cmake/windows_text_files.cmake)
  vorx_windows_readme(readme)
  install(FILES ${readme} DESTINATION ${doc_dir})
  foreach(document IN LISTS documents ITEMS include/vorx_enc/vorx_enc.h)
    vorx_windows_text(${document} copy)
    get_filename_component(folder ${document} DIRECTORY)
    if(document MATCHES "^include/")
      install(FILES ${copy} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vorx_enc)
    else()
      install(FILES ${copy} DESTINATION ${doc_dir}/${folder})
    endif()
  endforeach()
else()
  install(FILES README.md DESTINATION ${doc_dir})
  foreach(document IN LISTS documents)
    get_filename_component(folder ${document} DIRECTORY)
    install(FILES ${document} DESTINATION ${doc_dir}/${folder})
  endforeach()
endif()

if(WIN32)
  return()
endif()

# find_package(vorx_enc CONFIG): vorx_enc::vorx_enc to link with,
# vorx_enc::headers for the include path alone (a program that loads the
# library at run time).
include(CMakePackageConfigHelpers)
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vorx_enc)
install(EXPORT vorx_enc_targets NAMESPACE vorx_enc:: DESTINATION ${package_dir}
  FILE vorx_enc-targets.cmake)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/vorx_enc-config-version.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES cmake/vorx_enc-config.cmake ${CMAKE_CURRENT_BINARY_DIR}/vorx_enc-config-version.cmake
  DESTINATION ${package_dir})

# pkg-config's file names the prefix by its own place in it (${pcfiledir}),
# so a moved prefix needs no new file.
file(RELATIVE_PATH prefix_from_pc_dir ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" prefix_from_pc_dir "${prefix_from_pc_dir}")
set(pc_prefix "\${pcfiledir}/${prefix_from_pc_dir}")
set(library_file "$<TARGET_FILE_NAME:vorx_enc>")
configure_file(cmake/vorx_enc.pc.in ${CMAKE_CURRENT_BINARY_DIR}/vorx_enc.pc.configured @ONLY)
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/vorx_enc.pc INPUT ${CMAKE_CURRENT_BINARY_DIR}/vorx_enc.pc.configured)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/vorx_enc.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

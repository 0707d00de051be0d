# What `cmake --install` puts in a prefix: the program and its encoder
# library, and for the programs of others the library's header, its
# packages (pkg-config and CMake, outside Windows), its reference, the worked
# example and the licences.
#
# Windows finds a DLL in the program's own directory, so both go to bin/ (a
# DLL is a runtime file to CMake), with the import library and the
# module-definition file in lib/. Elsewhere the library goes to lib/ and the
# program finds it through its run path, relative to itself, so the prefix
# can be moved as a whole (driver/CMakeLists.txt).
install(TARGETS vorx_demo RUNTIME DESTINATION bin)
install(TARGETS vorx_enc EXPORT vorx_enc_targets
  RUNTIME DESTINATION bin
  LIBRARY DESTINATION lib
  ARCHIVE DESTINATION lib)
set_target_properties(vorx_enc_header PROPERTIES EXPORT_NAME headers)
install(TARGETS vorx_enc_header EXPORT vorx_enc_targets)
if(MINGW)
  install(FILES ${VORX_ENC_DEF_FILE} DESTINATION lib)
endif()

if(WIN32)
  set(doc_dir .)
  set(reference_dir docs)
  set(example_dir examples)
else()
  set(doc_dir share/doc/vorx_demo)
  set(reference_dir ${doc_dir})
  set(example_dir ${doc_dir}/examples)
endif()
if(WIN32)
  # The zip's text files in Windows' line ends, and a README of its own.
  include(${PROJECT_SOURCE_DIR}/cmake/windows_text_files.cmake)
  vorx_windows_readme(readme)
  foreach(source LICENSE THIRD_PARTY_NOTICES.txt docs/vorx_enc.md examples/encode_wav.c include/vorx_enc/vorx_enc.h)
    string(MAKE_C_IDENTIFIER ${source} name)
    vorx_windows_text(${source} ${name})
  endforeach()
  install(FILES ${readme} ${LICENSE} ${THIRD_PARTY_NOTICES_txt} DESTINATION ${doc_dir})
  install(FILES ${docs_vorx_enc_md} DESTINATION ${reference_dir})
  install(FILES ${examples_encode_wav_c} DESTINATION ${example_dir})
  install(FILES ${include_vorx_enc_vorx_enc_h} DESTINATION include/vorx_enc)
else()
  install(FILES README.md LICENSE THIRD_PARTY_NOTICES.txt DESTINATION ${doc_dir})
  install(FILES docs/vorx_enc.md DESTINATION ${reference_dir})
  install(FILES examples/encode_wav.c DESTINATION ${example_dir})
  install(FILES include/vorx_enc/vorx_enc.h DESTINATION include/vorx_enc)
endif()

if(WIN32)
  return()
endif()

# find_package(vorx_enc CONFIG): vorx_enc::vorx_enc to link with,
# vorx_enc::headers for the include path alone (a program that loads the
# library at run time). The files find their prefix from where they lie.
include(CMakePackageConfigHelpers)
set(package_dir lib/cmake/vorx_enc)
install(EXPORT vorx_enc_targets NAMESPACE vorx_enc:: DESTINATION ${package_dir}
  FILE vorx_enc-targets.cmake)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/vorx_enc-config-version.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES cmake/vorx_enc-config.cmake ${CMAKE_CURRENT_BINARY_DIR}/vorx_enc-config-version.cmake
  DESTINATION ${package_dir})

# pkg-config's file names the prefix it was installed to, as the
# distributions' do; it is written at install time, when the prefix of
# `cmake --install --prefix` is known.
install(CODE "
  set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
  set(version \"${PROJECT_VERSION}\")
  set(library_file \"$<TARGET_FILE_NAME:vorx_enc>\")
  set(pc_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/pkgconfig/vorx_enc.pc\")
  configure_file(\"${PROJECT_SOURCE_DIR}/cmake/vorx_enc.pc.in\" \"\${pc_file}\" @ONLY)
  message(STATUS \"Installing: \${pc_file}\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${pc_file}\")")

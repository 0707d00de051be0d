# Where `cmake --install` puts the program, its encoder library and the README.
# Windows finds a DLL in the program's own directory, so both go to bin/ (a
# DLL is a runtime file to CMake). Elsewhere the library goes to lib/ and the
# program finds it through its run path, relative to itself, so the prefix
# can be moved as a whole.
install(TARGETS vorx_demo RUNTIME DESTINATION bin)
if(NOT WIN32)
  # The build tree's run path was written with room for this one
  # (driver/CMakeLists.txt).
  get_target_property(build_tree_rpath vorx_demo INSTALL_RPATH)
  install(CODE "file(RPATH_CHANGE
    FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/$<TARGET_FILE_NAME:vorx_demo>\"
    OLD_RPATH \"${build_tree_rpath}\"
    NEW_RPATH \"\\$ORIGIN/../lib\")")
endif()

if(TARGET vorx_enc)
  install(TARGETS vorx_enc
    RUNTIME DESTINATION bin
    LIBRARY DESTINATION lib
    # Nothing links against it: a DLL's import library stays out.
    ARCHIVE DESTINATION lib COMPONENT import_library EXCLUDE_FROM_ALL)
endif()

if(WIN32)
  install(FILES README.md DESTINATION .)
else()
  install(FILES README.md DESTINATION share/doc/vorx_demo)
endif()

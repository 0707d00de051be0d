# Where `cmake --install` puts the program, its encoder library and the README.
# Windows finds a DLL in the program's own directory, so both go to bin/ (a
# DLL is a runtime file to CMake). Elsewhere the library goes to lib/ and the
# program finds it through its run path, relative to itself, so the prefix
# can be moved as a whole (driver/CMakeLists.txt).
install(TARGETS vorx_demo RUNTIME DESTINATION bin)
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

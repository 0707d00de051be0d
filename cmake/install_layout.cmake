# Where `cmake --install` puts the program and its encoder library.
# Windows finds a DLL in the program's own directory, so both go to bin/.
# Elsewhere the library goes to lib/ and the program finds it through its
# run path, relative to itself, so the prefix can be moved as a whole.
if(WIN32)
  set(VORX_LIBRARY_INSTALL_DIR bin)
else()
  set(VORX_LIBRARY_INSTALL_DIR lib)
  set_target_properties(vorx_demo PROPERTIES INSTALL_RPATH "\$ORIGIN/../lib")
endif()

install(TARGETS vorx_demo RUNTIME DESTINATION bin)
if(TARGET vorx_enc)
  install(TARGETS vorx_enc
    RUNTIME DESTINATION bin
    LIBRARY DESTINATION ${VORX_LIBRARY_INSTALL_DIR})
endif()

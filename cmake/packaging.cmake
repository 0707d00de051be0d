# The Windows package: `cmake --build --preset win32 --target package` makes
# vorx_demo-<version>-win32.zip holding what `cmake --install` puts in a
# prefix (bin/vorx_demo.exe, bin/vorx_enc.dll, README.md), unpacked into the
# folder it is opened in, so the program and its library stay side by side.
if(NOT WIN32)
  return()
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vorx_demo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME vorx_demo-${PROJECT_VERSION}-win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# The static runtime libraries bring their symbols and debug sections into
# both images; a user's copy goes without them.
set(CPACK_STRIP_FILES ON)
include(CPack)

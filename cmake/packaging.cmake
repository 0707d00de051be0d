# The Windows packages: `cmake --build --preset win32 --target package` makes
# two zips, both every time.
#
# - vorx_demo-<version>-win32.zip: what `cmake --install` puts in a prefix,
#   unpacked into the folder it is opened in, so the program and its
#   library stay side by side: bin/ (vorx_demo.exe, vorx_enc.dll), include/,
#   lib/ (the import library and the module-definition file), docs/,
#   bench/RESULTS.md, examples/, README.md, LICENSE and
#   THIRD_PARTY_NOTICES.txt.
# - vorx_demo-<version>-win32-source.zip: what the licences of libshine and
#   libsoxr ask to go with images that link them statically (vorx_enc.dll
#   and vorx_demo.exe): libshine/ and libsoxr/, the sources they were built
#   from, and source/, this project's whole source with the recipes that
#   build them and link the images. THIRD_PARTY_NOTICES.txt names it.
if(NOT WIN32)
  return()
endif()

foreach(library libshine libsoxr)
  string(TOUPPER ${library} upper)
  install(DIRECTORY ${VORX_${upper}_KEPT_SOURCE}/ DESTINATION ${library}
    COMPONENT corresponding_source EXCLUDE_FROM_ALL)
endforeach()
# The source tree as it is, without its builds and its history.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/ DESTINATION source
  COMPONENT corresponding_source EXCLUDE_FROM_ALL
  PATTERN .git EXCLUDE
  PATTERN build EXCLUDE
  PATTERN __pycache__ EXCLUDE)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vorx_demo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME vorx_demo-${PROJECT_VERSION}-win32)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# One zip per component, under names of their own.
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified corresponding_source)
set(CPACK_ARCHIVE_UNSPECIFIED_FILE_NAME vorx_demo-${PROJECT_VERSION}-win32)
set(CPACK_ARCHIVE_CORRESPONDING_SOURCE_FILE_NAME vorx_demo-${PROJECT_VERSION}-win32-source)
# The static runtime libraries bring their symbols and debug sections into
# both images; a user's copy goes without them.
set(CPACK_STRIP_FILES ON)
include(CPack)

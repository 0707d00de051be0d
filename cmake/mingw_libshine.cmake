# libshine for the MinGW build, from Debian's source package as the native
# libshine-dev's version (cmake/mingw_source_package.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/mingw_source_package.cmake)

# A libshine source tree of one's own (a changed one, say) to build instead
# of Debian's source package: how vorx_enc.dll is relinked with another
# libshine.
set(VORX_LIBSHINE_SOURCE "" CACHE PATH
  "An unpacked libshine source tree to build for MinGW instead of Debian's source package")
vorx_mingw_source_package(libshine libshine-dev lib/libshine.a "-O2 ${VORX_MINGW_MATH_FLAGS}"
  "${VORX_LIBSHINE_SOURCE}")

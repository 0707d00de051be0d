# libsoxr, the resampler that brings every input rate to the stream's 44100
# Hz. The program links the target `libsoxr`, wherever it comes from.
find_package(PkgConfig REQUIRED)
add_library(libsoxr INTERFACE)
if(MINGW)
  # Debian has no MinGW libsoxr: built here from the source package of the
  # native libsoxr-dev (cmake/mingw_source_package.cmake), and linked into
  # the program statically. A libsoxr tree of one's own builds instead:
  # how vorx_demo.exe is relinked with a changed libsoxr.
  include(${CMAKE_CURRENT_LIST_DIR}/mingw_source_package.cmake)
  set(VORX_LIBSOXR_SOURCE "" CACHE PATH
    "An unpacked libsoxr source tree to build for MinGW instead of Debian's source package")
  vorx_mingw_source_package(libsoxr libsoxr-dev lib/libsoxr.a "-O2 ${VORX_MINGW_MATH_FLAGS}"
    "${VORX_LIBSOXR_SOURCE}")
  # note: its Windows build installs no pkg-config file.
  target_include_directories(libsoxr SYSTEM INTERFACE ${VORX_MINGW_DEPS_DIR}/include)
  target_link_libraries(libsoxr INTERFACE ${VORX_MINGW_DEPS_DIR}/lib/libsoxr.a)
else()
  # Debian's libsoxr-dev.
  pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
  target_link_libraries(libsoxr INTERFACE PkgConfig::SOXR)
endif()

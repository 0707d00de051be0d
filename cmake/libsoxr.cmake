# libsoxr, the resampler that brings every input rate to the stream's 44100
# Hz. The program links the target `libsoxr`, wherever it comes from.
find_package(PkgConfig REQUIRED)
add_library(libsoxr INTERFACE)
if(MINGW)
  # Built from Debian's source package, as libshine is (to come).
else()
  # Debian's libsoxr-dev.
  pkg_check_modules(SOXR REQUIRED IMPORTED_TARGET soxr)
  target_link_libraries(libsoxr INTERFACE PkgConfig::SOXR)
endif()

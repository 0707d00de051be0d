# The identity of a Windows image, from the project's version, which is
# also the version record that vorx_enc reports (1.00 for 1.0): a
# VERSIONINFO resource, and the Windows version it asks for, 6.0 (Vista),
# both as subsystem and as OS version, so that an older Windows refuses the
# image at once rather than failing on an entry point it lacks.
#
#   vorx_version_info(TARGET "description")
if(MINGW)
  add_link_options(LINKER:--major-subsystem-version,6 LINKER:--minor-subsystem-version,0
    LINKER:--major-os-version,6 LINKER:--minor-os-version,0)
endif()

function(vorx_version_info target description)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  set(version_info_file_type VFT_APP)
  set(suffix .exe)
  if(type STREQUAL "SHARED_LIBRARY")
    set(version_info_file_type VFT_DLL)
    set(suffix .dll)
  endif()
  set(version_info_description "${description}")
  set(version_info_name ${target})
  set(version_info_file_name ${target}${suffix})
  # The library's own form: major, a dot, the minor part in two digits.
  math(EXPR minor_digits "${PROJECT_VERSION_MINOR}" OUTPUT_FORMAT DECIMAL)
  if(minor_digits LESS 10)
    set(minor_digits "0${minor_digits}")
  endif()
  set(version_info_text "${PROJECT_VERSION_MAJOR}.${minor_digits}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_info.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version_info.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

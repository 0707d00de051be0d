# libshine for the MinGW build, which Debian does not package: built once
# from Debian's own source package into VORX_MINGW_DEPS_DIR (set by the
# toolchain file, inside the build tree), where the find roots and
# pkg-config look. A later configure finds it there and fetches nothing.
if(NOT VORX_MINGW_DEPS_DIR)
  message(FATAL_ERROR "VORX_MINGW_DEPS_DIR is not set: configure with cmake/mingw-i686.cmake")
endif()

# A libshine source tree of one's own (a changed one, say) to build instead
# of Debian's source package: how vorx_enc.dll is relinked with another
# libshine.
set(VORX_LIBSHINE_SOURCE "" CACHE PATH
  "An unpacked libshine source tree to build for MinGW instead of Debian's source package")

set(libshine_archive ${VORX_MINGW_DEPS_DIR}/lib/libshine.a)
# What it was built from, for the Windows package's corresponding source.
set(VORX_LIBSHINE_KEPT_SOURCE ${VORX_MINGW_DEPS_DIR}/src/libshine CACHE INTERNAL "")
set(libshine_flags "-O2 ${VORX_MINGW_MATH_FLAGS}")
# What the kept archive was built with and from: other flags or another
# source build it again.
set(libshine_stamp ${VORX_MINGW_DEPS_DIR}/libshine.flags)
set(libshine_built_from "${libshine_flags} source=${VORX_LIBSHINE_SOURCE}")
if(EXISTS ${libshine_archive} AND EXISTS ${libshine_stamp} AND IS_DIRECTORY ${VORX_LIBSHINE_KEPT_SOURCE})
  file(READ ${libshine_stamp} libshine_built_with)
  if(libshine_built_with STREQUAL libshine_built_from)
    return()
  endif()
endif()

# What the fetch and the in-tree autotools build need on the host.
set(libshine_missing "")
foreach(tool apt-get dpkg-source autoreconf make)
  find_program(libshine_tool_${tool} ${tool})
  if(NOT libshine_tool_${tool})
    list(APPEND libshine_missing ${tool})
  endif()
endforeach()
if(libshine_missing)
  list(JOIN libshine_missing ", " libshine_missing)
  message(FATAL_ERROR "libshine for ${VORX_MINGW_PREFIX} is missing (${libshine_archive}), "
    "and it cannot be built from Debian's source package without: ${libshine_missing} "
    "(apt-get install --no-install-recommends dpkg-dev autoconf automake libtool make; "
    "scripts/check installs them)")
endif()

set(libshine_work ${CMAKE_BINARY_DIR}/libshine-mingw)
set(libshine_log ${libshine_work}/build.log)
file(MAKE_DIRECTORY ${libshine_work})
message(STATUS "Building libshine for ${VORX_MINGW_PREFIX} from Debian's source package (log: ${libshine_log})")
execute_process(
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/build_mingw_libshine.sh
    ${libshine_work} ${VORX_MINGW_DEPS_DIR} ${VORX_MINGW_PREFIX} "${libshine_flags}" "${VORX_LIBSHINE_SOURCE}"
  OUTPUT_FILE ${libshine_log}
  ERROR_FILE ${libshine_log}
  RESULT_VARIABLE libshine_result)
if(NOT libshine_result EQUAL 0 OR NOT EXISTS ${libshine_archive})
  file(READ ${libshine_log} libshine_log_text)
  string(LENGTH "${libshine_log_text}" libshine_log_length)
  if(libshine_log_length GREATER 3000)
    math(EXPR libshine_log_start "${libshine_log_length} - 3000")
    string(SUBSTRING "${libshine_log_text}" ${libshine_log_start} -1 libshine_log_text)
  endif()
  message(FATAL_ERROR "libshine for ${VORX_MINGW_PREFIX} is missing (${libshine_archive}): "
    "fetching or building Debian's source package failed (${libshine_result}). "
    "It needs the machine's apt sources to be reachable. The end of ${libshine_log}:\n"
    "${libshine_log_text}")
endif()
file(WRITE ${libshine_stamp} "${libshine_built_from}")

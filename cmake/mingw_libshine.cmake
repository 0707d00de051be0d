# libshine for the MinGW build, which Debian does not package: built once
# from Debian's own source package into VORX_MINGW_DEPS_DIR (set by the
# toolchain file, inside the build tree), where the find roots and
# pkg-config look. A later configure finds it there and fetches nothing.
#
# Both builds must encode with the same libshine, or the emulated runs of
# the Windows images differ from the native ones with no hint why: the
# source version of the native libshine-dev is what the Windows one is built
# from, and a configure that ends up with two versions fails naming both.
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
set(libshine_built_source_file ${VORX_MINGW_DEPS_DIR}/libshine.source)

# The native libshine's source package and version ("shine=3.1.1-2"), or
# empty where no libshine-dev is installed.
execute_process(
  COMMAND dpkg-query -W -f=\${source:Package}=\${source:Version} libshine-dev
  OUTPUT_VARIABLE libshine_native_source
  RESULT_VARIABLE libshine_query_result
  ERROR_QUIET)
if(NOT libshine_query_result EQUAL 0)
  set(libshine_native_source "")
  message(STATUS "No native libshine-dev: libshine for ${VORX_MINGW_PREFIX} comes from the newest source, "
    "and the emulated runs have no native build to match")
endif()
# The version the Windows build must have: the native one, unless it is
# built from a tree of one's own.
set(libshine_wanted_source "${libshine_native_source}")
if(VORX_LIBSHINE_SOURCE)
  set(libshine_wanted_source "")
endif()

# What the kept archive was built with and from: other flags, another
# native version or another tree build it again.
set(libshine_recipe "flags: ${libshine_flags}\nwanted: ${libshine_wanted_source}\ntree: ${VORX_LIBSHINE_SOURCE}\n")
set(libshine_stamp ${VORX_MINGW_DEPS_DIR}/libshine.recipe)
set(libshine_kept FALSE)
if(EXISTS ${libshine_archive} AND EXISTS ${libshine_stamp} AND EXISTS ${libshine_built_source_file}
   AND IS_DIRECTORY ${VORX_LIBSHINE_KEPT_SOURCE})
  file(READ ${libshine_stamp} libshine_built_with)
  file(STRINGS ${libshine_built_source_file} libshine_kept_source LIMIT_COUNT 1)
  if(libshine_built_with STREQUAL libshine_recipe
     AND (NOT libshine_wanted_source OR libshine_kept_source STREQUAL libshine_wanted_source))
    set(libshine_kept TRUE)
  endif()
endif()

if(NOT libshine_kept)
  # What the fetch needs on the host; the build itself is this CMake's.
  set(libshine_missing "")
  if(NOT VORX_LIBSHINE_SOURCE)
    foreach(tool apt-get dpkg-source)
      find_program(libshine_tool_${tool} ${tool})
      if(NOT libshine_tool_${tool})
        list(APPEND libshine_missing ${tool})
      endif()
    endforeach()
  endif()
  if(libshine_missing)
    list(JOIN libshine_missing ", " libshine_missing)
    message(FATAL_ERROR "libshine for ${VORX_MINGW_PREFIX} is missing (${libshine_archive}), "
      "and it cannot be fetched as Debian's source package without: ${libshine_missing} "
      "(apt-get install --no-install-recommends dpkg-dev; scripts/check installs it)")
  endif()

  set(libshine_work ${CMAKE_BINARY_DIR}/libshine-mingw)
  set(libshine_log ${libshine_work}/build.log)
  file(MAKE_DIRECTORY ${libshine_work})
  file(REMOVE ${libshine_stamp} ${libshine_built_source_file})
  if(VORX_LIBSHINE_SOURCE)
    set(libshine_origin "the tree ${VORX_LIBSHINE_SOURCE}")
  else()
    set(libshine_origin "Debian's source package ${libshine_native_source}")
  endif()
  message(STATUS "Building libshine for ${VORX_MINGW_PREFIX} from ${libshine_origin} (log: ${libshine_log})")
  execute_process(
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/build_mingw_libshine.sh
      ${libshine_work} ${VORX_MINGW_DEPS_DIR} ${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake "${libshine_flags}"
      "${libshine_native_source}" "${VORX_LIBSHINE_SOURCE}"
    OUTPUT_FILE ${libshine_log}
    ERROR_FILE ${libshine_log}
    RESULT_VARIABLE libshine_result)
  if(NOT libshine_result EQUAL 0 OR NOT EXISTS ${libshine_archive} OR NOT EXISTS ${libshine_built_source_file})
    file(READ ${libshine_log} libshine_log_text)
    string(LENGTH "${libshine_log_text}" libshine_log_length)
    if(libshine_log_length GREATER 3000)
      math(EXPR libshine_log_start "${libshine_log_length} - 3000")
      string(SUBSTRING "${libshine_log_text}" ${libshine_log_start} -1 libshine_log_text)
    endif()
    message(FATAL_ERROR "libshine for ${VORX_MINGW_PREFIX} is missing (${libshine_archive}): "
      "fetching or building ${libshine_origin} failed (${libshine_result}). "
      "It needs the machine's apt sources to be reachable, with deb-src of the installed version. "
      "The end of ${libshine_log}:\n${libshine_log_text}")
  endif()
endif()

# note: the recipe is recorded only once the versions match, so that a
# configure after a mismatch tries the fetch again.
file(STRINGS ${libshine_built_source_file} libshine_windows_source LIMIT_COUNT 1)
if(libshine_wanted_source AND NOT libshine_windows_source STREQUAL libshine_wanted_source)
  message(FATAL_ERROR "libshine versions differ: the native build uses libshine-dev from "
    "${libshine_native_source}, the Windows build has ${libshine_windows_source} "
    "(${libshine_archive}). Both must encode with the same code; make the apt sources offer "
    "${libshine_native_source} as deb-src, or install the libshine-dev of ${libshine_windows_source}.")
endif()
file(WRITE ${libshine_stamp} "${libshine_recipe}")
if(VORX_LIBSHINE_SOURCE)
  message(STATUS "libshine for ${VORX_MINGW_PREFIX}: ${libshine_windows_source}; the emulated runs compare "
    "it with the native ${libshine_native_source}")
else()
  message(STATUS "libshine for ${VORX_MINGW_PREFIX}: ${libshine_windows_source}, as the native build's")
endif()

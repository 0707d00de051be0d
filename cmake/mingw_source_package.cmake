# A library for the MinGW build that Debian does not package for it, built
# once from Debian's own source package into VORX_MINGW_DEPS_DIR (set by the
# toolchain file, inside the build tree), where the find roots and
# pkg-config look. A later configure finds it there and fetches nothing.
#
# Both builds must run the same library's code, or the emulated runs of the
# Windows images differ from the native ones with no hint why: the source
# version of the native -dev package is what the Windows one is built from,
# and a configure that ends up with two versions fails naming both.
if(NOT VORX_MINGW_DEPS_DIR)
  message(FATAL_ERROR "VORX_MINGW_DEPS_DIR is not set: configure with cmake/mingw-i686.cmake")
endif()

# vorx_mingw_source_package(NAME DEV_PACKAGE ARCHIVE FLAGS OWN_TREE)
#
# Builds NAME (libshine) with cmake/build_mingw_NAME.sh, from the source
# package of the native DEV_PACKAGE (libshine-dev), or from the unpacked
# tree OWN_TREE where that is set (the cache entry that names it is how the
# Windows image is relinked with a changed library), with the C flags
# FLAGS, unless VORX_MINGW_DEPS_DIR already has ARCHIVE (lib/libshine.a)
# from the same recipe. Sets VORX_<NAME>_KEPT_SOURCE (upper case) to the
# folder that keeps what it was built from, for the Windows package's
# corresponding source.
function(vorx_mingw_source_package name dev_package archive flags own_tree)
  set(archive ${VORX_MINGW_DEPS_DIR}/${archive})
  string(TOUPPER "${name}" upper)
  set(VORX_${upper}_KEPT_SOURCE ${VORX_MINGW_DEPS_DIR}/src/${name} CACHE INTERNAL "")
  set(kept_source ${VORX_MINGW_DEPS_DIR}/src/${name})
  set(built_source_file ${VORX_MINGW_DEPS_DIR}/${name}.source)

  # The native library's source package and version ("shine=3.1.1-2"), or
  # empty where the -dev package is not installed.
  execute_process(
    COMMAND dpkg-query -W -f=\${source:Package}=\${source:Version} ${dev_package}
    OUTPUT_VARIABLE native_source
    RESULT_VARIABLE query_result
    ERROR_QUIET)
  if(NOT query_result EQUAL 0)
    set(native_source "")
    message(STATUS "No native ${dev_package}: ${name} for ${VORX_MINGW_PREFIX} comes from the newest source, "
      "and the emulated runs have no native build to match")
  endif()
  # The version the Windows build must have: the native one, unless it is
  # built from a tree of one's own.
  set(wanted_source "${native_source}")
  if(own_tree)
    set(wanted_source "")
  endif()

  # What the kept archive was built with and from: other flags, another
  # native version or another tree build it again.
  set(recipe "flags: ${flags}\nwanted: ${wanted_source}\ntree: ${own_tree}\n")
  file(SHA256 ${PROJECT_SOURCE_DIR}/cmake/build_mingw_${name}.sh script_hash)
  string(APPEND recipe "script: ${script_hash}\n")
  set(stamp ${VORX_MINGW_DEPS_DIR}/${name}.recipe)
  set(kept FALSE)
  if(EXISTS ${archive} AND EXISTS ${stamp} AND EXISTS ${built_source_file} AND IS_DIRECTORY ${kept_source})
    file(READ ${stamp} built_with)
    file(STRINGS ${built_source_file} kept_version LIMIT_COUNT 1)
    if(built_with STREQUAL recipe AND (NOT wanted_source OR kept_version STREQUAL wanted_source))
      set(kept TRUE)
    endif()
  endif()

  if(NOT kept)
    # What the fetch needs on the host; the build itself is CMake's.
    set(missing "")
    if(NOT own_tree)
      foreach(tool apt-get dpkg-source)
        find_program(vorx_tool_${tool} ${tool})
        if(NOT vorx_tool_${tool})
          list(APPEND missing ${tool})
        endif()
      endforeach()
    endif()
    if(missing)
      list(JOIN missing ", " missing)
      message(FATAL_ERROR "${name} for ${VORX_MINGW_PREFIX} is missing (${archive}), "
        "and it cannot be fetched as Debian's source package without: ${missing} "
        "(apt-get install --no-install-recommends dpkg-dev; scripts/check installs it)")
    endif()

    set(work ${CMAKE_BINARY_DIR}/${name}-mingw)
    set(log ${work}/build.log)
    file(MAKE_DIRECTORY ${work})
    file(REMOVE ${stamp} ${built_source_file})
    if(own_tree)
      set(origin "the tree ${own_tree}")
    else()
      set(origin "Debian's source package ${native_source}")
    endif()
    message(STATUS "Building ${name} for ${VORX_MINGW_PREFIX} from ${origin} (log: ${log})")
    execute_process(
      COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/build_mingw_${name}.sh
        ${work} ${VORX_MINGW_DEPS_DIR} ${PROJECT_SOURCE_DIR}/cmake/mingw-i686.cmake "${flags}"
        "${native_source}" "${own_tree}"
      OUTPUT_FILE ${log}
      ERROR_FILE ${log}
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR NOT EXISTS ${archive} OR NOT EXISTS ${built_source_file})
      file(READ ${log} log_text)
      string(LENGTH "${log_text}" log_length)
      if(log_length GREATER 3000)
        math(EXPR log_start "${log_length} - 3000")
        string(SUBSTRING "${log_text}" ${log_start} -1 log_text)
      endif()
      message(FATAL_ERROR "${name} for ${VORX_MINGW_PREFIX} is missing (${archive}): "
        "fetching or building ${origin} failed (${result}). "
        "It needs the machine's apt sources to be reachable, with deb-src of the installed version. "
        "The end of ${log}:\n${log_text}")
    endif()
  endif()

  # note: the recipe is recorded only once the versions match, so that a
  # configure after a mismatch tries the fetch again.
  file(STRINGS ${built_source_file} windows_source LIMIT_COUNT 1)
  if(wanted_source AND NOT windows_source STREQUAL wanted_source)
    message(FATAL_ERROR "${name} versions differ: the native build uses ${dev_package} from "
      "${native_source}, the Windows build has ${windows_source} "
      "(${archive}). Both must run the same code; make the apt sources offer "
      "${native_source} as deb-src, or install the ${dev_package} of ${windows_source}.")
  endif()
  file(WRITE ${stamp} "${recipe}")
  if(own_tree)
    message(STATUS "${name} for ${VORX_MINGW_PREFIX}: ${windows_source}; the emulated runs compare "
      "it with the native ${native_source}")
  else()
    message(STATUS "${name} for ${VORX_MINGW_PREFIX}: ${windows_source}, as the native build's")
  endif()
endfunction()

# Reads a Windows image's headers, import and export tables with the MinGW
# objdump and checks what must hold for it to run on a bare 32-bit Windows.
#
#   cmake -DOBJDUMP=<objdump> -DIMAGE=<file>
#         -DKIND=program|library [-DEXPORTS=<name;name;...>] -P check_pe_image.cmake
#
# program: PE32 for i386, console subsystem, LoadLibraryA and GetProcAddress
#          imported from KERNEL32.dll, and a manifest (resource type 24, ID 1),
#          whose content check_image_identity.py reads.
# library: PE32 for i386, exports exactly EXPORTS, by their plain names.
# Both import from no DLL but Windows' own: no vorx_enc.dll (the program binds
# it at run time) and no GCC or C++ runtime DLL (those are linked in).

cmake_minimum_required(VERSION 3.25)

# What a bare 32-bit Windows has of what our images need: the kernel and the
# C runtime that ships with it.
set(windows_own_dlls kernel32.dll msvcrt.dll)

set(failures "")
macro(fail text)
  list(APPEND failures "${text}")
endmacro()

foreach(required OBJDUMP IMAGE KIND)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "check_pe_image: ${required} is not set")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${IMAGE}
  OUTPUT_VARIABLE dump ERROR_VARIABLE dump_errors RESULT_VARIABLE dump_result)
if(NOT dump_result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${IMAGE} failed (${dump_result}): ${dump_errors}")
endif()

# The dump becomes a CMake list of lines; the characters that CMake lists
# treat specially are swapped out first.
string(REPLACE ";" "," dump "${dump}")
string(REPLACE "[" "<" dump "${dump}")
string(REPLACE "]" ">" dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")

# Headers.
if(NOT dump MATCHES "file format pei-i386")
  fail("not a 32-bit x86 Windows image (want file format pei-i386)")
endif()
if(NOT dump MATCHES "\nMagic[ \t]+010b[ \t]+\\(PE32\\)")
  fail("optional header is not PE32 (Magic 010b)")
endif()
string(REGEX MATCH "\nSubsystem[ \t]+([0-9a-f]+)[ \t]+\\(([^)]*)\\)" subsystem "${dump}")
set(subsystem_name "${CMAKE_MATCH_2}")
message(STATUS "${IMAGE}")
message(STATUS "  subsystem: ${subsystem_name}")

# Import table: "DLL Name: X" opens a block of "<vma> <hint> <name>" lines,
# a blank line ends it.
set(imported_dlls "")
set(current_dll "")
foreach(line IN LISTS lines)
  if(line MATCHES "^\tDLL Name: (.+)$")
    set(current_dll "${CMAKE_MATCH_1}")
    list(APPEND imported_dlls "${current_dll}")
    set(imports_${current_dll} "")
  elseif(current_dll AND line MATCHES "^\t[0-9a-f]+\t +[0-9]+ +([^ ]+)")
    list(APPEND imports_${current_dll} "${CMAKE_MATCH_1}")
  elseif(line STREQUAL "")
    set(current_dll "")
  endif()
endforeach()

# Export name table: follows "<Ordinal/Name Pointer> Table" up to a blank line.
set(exported_names "")
set(in_exports FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^<Ordinal/Name Pointer> Table")
    set(in_exports TRUE)
  elseif(in_exports AND line MATCHES "^\t<[ 0-9]+> (.+)$")
    list(APPEND exported_names "${CMAKE_MATCH_1}")
  elseif(in_exports AND line STREQUAL "")
    set(in_exports FALSE)
  endif()
endforeach()

foreach(dll IN LISTS imported_dlls)
  list(JOIN imports_${dll} " " names)
  message(STATUS "  imports from ${dll}: ${names}")
  string(TOLOWER "${dll}" dll_lower)
  if(dll_lower STREQUAL "vorx_enc.dll")
    fail("imports vorx_enc.dll: the encoder library must be loaded at run time, not linked")
  elseif(NOT dll_lower IN_LIST windows_own_dlls)
    fail("imports ${dll}, which a bare Windows does not have (is the runtime linked statically?)")
  endif()
endforeach()
list(JOIN exported_names " " names)
message(STATUS "  exports: ${names}")

# The manifest is read as XML by check_image_identity.py; here only its
# presence as the resource Windows reads (type 24, ID 1).
function(check_manifest)
  if(NOT dump MATCHES "Entry: ID: 0x000018,[^\n]*\n[^\n]*Name Table[^\n]*\n[^\n]*Entry: ID: 0x000001,")
    fail("no manifest resource (type 24, ID 1) in .rsrc")
    set(failures "${failures}" PARENT_SCOPE)
  endif()
endfunction()

if(KIND STREQUAL "program")
  if(NOT subsystem_name STREQUAL "Windows CUI")
    fail("subsystem is '${subsystem_name}', not the console (Windows CUI)")
  endif()
  set(kernel_imports "")
  foreach(dll IN LISTS imported_dlls)
    string(TOLOWER "${dll}" dll_lower)
    if(dll_lower STREQUAL "kernel32.dll")
      list(APPEND kernel_imports ${imports_${dll}})
    endif()
  endforeach()
  foreach(function LoadLibraryA GetProcAddress)
    if(NOT function IN_LIST kernel_imports)
      fail("does not import ${function} from KERNEL32.dll")
    endif()
  endforeach()
  check_manifest()
elseif(KIND STREQUAL "library")
  foreach(name IN LISTS exported_names)
    # __stdcall or a missing extern "C" would show as _name@N or _Z...
    if(name MATCHES "^_|@")
      fail("export '${name}' is decorated")
    endif()
  endforeach()
  set(want ${EXPORTS})
  set(have ${exported_names})
  list(SORT want)
  list(SORT have)
  if(NOT want STREQUAL have)
    list(JOIN want " " want_text)
    list(JOIN have " " have_text)
    fail("exports '${have_text}', want exactly '${want_text}'")
  endif()
else()
  message(FATAL_ERROR "check_pe_image: KIND must be program or library, not '${KIND}'")
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "${IMAGE}:\n  ${text}")
endif()

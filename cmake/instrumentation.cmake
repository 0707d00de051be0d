# What the compiler adds to every target to watch the code run: the
# sanitizers, libFuzzer's coverage hooks and clang's line counts. Each is an
# option of its own, so that a preset turns one on by inheriting a mixin
# (CMakePresets.json), and presets need not join a flag string that two of
# them would both set.
option(VORX_SANITIZE_ADDRESS "Build with AddressSanitizer" OFF)
option(VORX_SANITIZE_UNDEFINED "Build with UndefinedBehaviorSanitizer, stopping at the first report" OFF)
option(VORX_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)
option(VORX_FUZZ "Build the libFuzzer targets (clang): every target gets the fuzzer's coverage hooks" OFF)
option(VORX_LINE_COUNTS "Count the lines run, for llvm-cov (clang)" OFF)

# The sanitizers this build runs under; the suites that cannot share a
# process with one (valgrind's) look here.
set(VORX_SANITIZERS "")
foreach(sanitizer IN ITEMS address undefined thread)
  string(TOUPPER ${sanitizer} option_name)
  if(VORX_SANITIZE_${option_name})
    list(APPEND VORX_SANITIZERS ${sanitizer})
  endif()
endforeach()
if(VORX_SANITIZE_ADDRESS AND VORX_SANITIZE_THREAD)
  message(FATAL_ERROR "AddressSanitizer and ThreadSanitizer do not go into one build")
endif()

set(compiled_sanitizers ${VORX_SANITIZERS})
if(VORX_FUZZ)
  # Only the fuzz targets link libFuzzer itself (tests/fuzz/).
  list(APPEND compiled_sanitizers fuzzer-no-link)
endif()
if(compiled_sanitizers)
  list(JOIN compiled_sanitizers "," joined)
  add_compile_options(-fsanitize=${joined})
endif()
if(VORX_SANITIZERS)
  list(JOIN VORX_SANITIZERS "," joined)
  add_compile_options(-fno-omit-frame-pointer)
  add_link_options(-fsanitize=${joined})
endif()
if(VORX_SANITIZE_UNDEFINED)
  # A report ends the run, as ASan's do, instead of scrolling past.
  add_compile_options(-fno-sanitize-recover=all)
endif()

if(VORX_LINE_COUNTS)
  add_compile_options(-fprofile-instr-generate -fcoverage-mapping)
  add_link_options(-fprofile-instr-generate)
endif()

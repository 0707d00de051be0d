# Writes the developer package's module-definition file: the exports that
# the linker wrote (--output-def) under a LIBRARY line that names the DLL,
# so that `lib /def:` makes an import library for that file name whatever
# the .lib is called.
#
#   cmake -DLINKER_DEF=... -DDLL_NAME=... -DOUTPUT=... -P module_definition.cmake
file(READ ${LINKER_DEF} exports)
file(WRITE ${OUTPUT} "LIBRARY ${DLL_NAME}\n${exports}")

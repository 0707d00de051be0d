# Writes the developer package's module-definition file: the exports that
# the linker wrote (--output-def) under a LIBRARY line that names the DLL,
# so that `lib /def:` makes an import library for that file name whatever
# the .lib is called.
#
#   cmake -DLINKER_DEF=... -DDLL_NAME=... -DOUTPUT=... -P module_definition.cmake
# In CR LF line ends, as every text file of the Windows zip.
file(READ ${LINKER_DEF} exports)
string(REPLACE "\r\n" "\n" exports "${exports}")
string(REPLACE "\n" "\r\n" exports "LIBRARY ${DLL_NAME}\n${exports}")
file(WRITE ${OUTPUT} "${exports}")

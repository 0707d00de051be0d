# find_package(vorx_enc CONFIG) gives two imported targets:
#   vorx_enc::vorx_enc  the shared library, with the include path, to link with;
#   vorx_enc::headers   the include path alone, for a program that loads the
#                       library at run time ($<TARGET_FILE:vorx_enc::vorx_enc>
#                       is the file to load).
include("${CMAKE_CURRENT_LIST_DIR}/vorx_enc-targets.cmake")

# A Windows build of ours must start on a machine that has nothing but Windows
# on it: the GCC and C++ runtimes (and winpthread, under the posix thread
# model) are linked in, so the images import only Windows' own DLLs.
if(MINGW)
  add_link_options(-static)
endif()

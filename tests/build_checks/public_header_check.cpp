// The same check as C++.
#include "public_header_check.c"

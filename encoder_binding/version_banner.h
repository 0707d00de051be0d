#ifndef VORX_VERSION_BANNER_H
#define VORX_VERSION_BANNER_H

// Asks the bound library for its version record and prints the banner on
// standard output. Cannot fail.
void printVersionBanner();

#endif

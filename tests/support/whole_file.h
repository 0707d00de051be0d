#ifndef VORX_TESTS_WHOLE_FILE_H
#define VORX_TESTS_WHOLE_FILE_H

#include <string>
#include <string_view>

// A file's bytes in one piece, for the tests, the test double and the fuzz
// targets. Plain standard C++, so that the Windows build of the test double
// takes it too.

// Every byte of the file; a file that cannot be opened reads as empty (the
// callers compare what they read, so a missing file shows as a wrong one).
std::string readWholeFile(const std::string& path);

// Replaces the file's content with bytes (creating it); false unless every
// byte was written and the file closed cleanly.
bool writeWholeFile(const std::string& path, std::string_view bytes);

#endif

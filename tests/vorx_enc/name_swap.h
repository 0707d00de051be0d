#ifndef VORX_TESTS_NAME_SWAP_H
#define VORX_TESTS_NAME_SWAP_H

#include <string>

// The switch of a test executable that links name_swap.cpp, which stands
// in for stat() and fclose() there: once armed, something else is renamed
// onto a name right after a chosen one of those calls returns, as another
// program could do at that moment.
namespace name_swap {

enum class After {
    firstLook,   // the first stat() of the name
    secondLook,  // the second stat() of the name
    firstClose,  // the first fclose() of any file
};

// Once, then disarmed.
void renameAfter(After when, const std::string& replacement, const std::string& name);
bool renamed();
void disarm();

}  // namespace name_swap

#endif

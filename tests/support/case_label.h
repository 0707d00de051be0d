#ifndef VORX_TESTS_CASE_LABEL_H
#define VORX_TESTS_CASE_LABEL_H

#include <gtest/gtest.h>

#include <string>

// Names each case of a table after its label, so that ctest lists it.
struct CaseLabel {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.label;
    }
};

#endif

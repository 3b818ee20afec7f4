// Names of parameterised cases (INSTANTIATE_TEST_SUITE_P's last argument), so
// that a failing case says which one it is; the case structures also print
// themselves (PrintTo) for the failure message.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

// For cases that carry their own Name.
struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.Name);
    }
};

// For cases without one: the case's number and what PrintTo says of it.
struct PrintedCaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return SafeCaseName(info.index, testing::PrintToString(info.param));
    }
    // Letters, digits and single '_' only, as gtest wants a name.
    static std::string SafeCaseName(std::size_t index, const std::string& printed);
};

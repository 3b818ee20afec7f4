// Names of parameterised cases (INSTANTIATE_TEST_SUITE_P's last argument), so
// that a failing case says which one it is; the case structures also print
// themselves (PrintTo) for the failure message.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

// Letters, digits and single '_' only, as gtest wants a name: the case's
// number and what is printed of it.
std::string SafeCaseName(std::size_t index, const std::string& printed);

// The case's own name when it carries one (Name, Label, label or name); else its
// number and what PrintTo says of it.
struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        if constexpr (requires { info.param.Name; }) return std::string(info.param.Name);
        else if constexpr (requires { info.param.Label; }) return std::string(info.param.Label);
        else if constexpr (requires { info.param.label; }) return std::string(info.param.label);
        else if constexpr (requires { info.param.name; }) return std::string(info.param.name);
        else return SafeCaseName(info.index, testing::PrintToString(info.param));
    }
};

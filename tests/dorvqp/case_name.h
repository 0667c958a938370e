// A table case's name ("fixed column, QP") as a test name (fixed_column__QP).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace dorvqptest {

template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

}  // namespace dorvqptest

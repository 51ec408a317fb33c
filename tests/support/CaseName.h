#pragma once

#include <gtest/gtest.h>

#include <string>

namespace tamlo::test {

// Names each case of a parameterised suite after its `name` field.
struct CaseName
{
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case> &info) const
    {
        return std::string(info.param.name);
    }
};

} // namespace tamlo::test

#pragma once
// A table of cases names each row (its `name`, a word in CamelCase or camelCase), so a failing
// row's test is called by what it is about, not by its place in the table.
#include <gtest/gtest.h>

#include <string>

// The last argument of INSTANTIATE_TEST_SUITE_P for a table whose rows have a `name`:
//     INSTANTIATE_TEST_SUITE_P(Cases, Suite, ::testing::Values(...), RowName());
struct RowName
{
    template<typename Row> std::string operator()(const ::testing::TestParamInfo<Row> &info) const
    {
        return std::string(info.param.name);
    }
};

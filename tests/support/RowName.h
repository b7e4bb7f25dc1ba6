#pragma once
// A table of cases names each row (its `name`, a word in CamelCase or camelCase), so a failing
// row's test is called by what it is about, not by its place in the table, and gtest prints the
// row by that name rather than as the bytes of a struct.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

// The last argument of INSTANTIATE_TEST_SUITE_P for a table whose rows have a `name`:
//     INSTANTIATE_TEST_SUITE_P(Cases, Suite, ::testing::Values(...), RowName());
struct RowName
{
    template<typename Row> std::string operator()(const ::testing::TestParamInfo<Row> &info) const
    {
        return std::string(info.param.name);
    }
};

namespace Rows {
// gtest finds a row's printer beside the row's type, by argument-dependent lookup: a file whose
// rows have a `name` says `using Rows::PrintTo;` in the namespace that declares them.
template<typename Row>
concept Named = requires(const Row &row)
{
    std::string_view(row.name);
};

template<Named Row> void PrintTo(const Row &row, std::ostream *out)
{
    *out << row.name;
}
} // namespace Rows

// Names of test cases. ctest lists every parameterised test under its case name and its printed parameter, so
// both must read well and stay the same from build to build: no raw bytes, no addresses. Each case struct of
// a parameterised suite carries a `name` and a PrintTo beside it that prints that name. A loop over a table
// of cases traces the row it checks, so a failure names its row.
#pragma once

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace velto::test
{

/// Name generator for INSTANTIATE_TEST_SUITE_P: the case's `name` (letters, digits and '_' only).
inline constexpr auto kCaseName = [](const auto& info) { return std::string(info.param.name); };

/// What a loop over a table of cases traces for the row it checks: "row N" (from 0), and the row's name
/// where it has one. `row` must be an element of `table`.
template <class Table, class Row> std::string rowTrace(const Table& table, const Row& row)
{
    std::string text = "row " + std::to_string(&row - std::data(table));
    if constexpr (requires { std::string(row.name); })
    {
        text += " (" + std::string(row.name) + ")";
    }
    return text;
}

} // namespace velto::test

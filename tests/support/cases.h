// Parameterised suites: every row of a table of independent cases is a test of its own,
// named after the row, so that a failing row hides none of the rows after it.
//
//   INSTANTIATE_TEST_SUITE_P(, Suite, ::testing::ValuesIn(kCases), RowName());
//
// names the cases Suite.Test/RowsName, after each row's `name` field, which is also what a
// failure shows of the row (rather than its bytes).
#ifndef TESTS_CASES_H
#define TESTS_CASES_H

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

// A row's description as a test name, its words run together and each capitalised; only
// letters, digits and '_' remain ("five fields, no line end" gives "FiveFieldsNoLineEnd").
inline std::string case_name(std::string_view text)
{
    std::string name;
    bool word_start = true;
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (isalnum(u) == 0 && c != '_') {
            word_start = true;
            continue;
        }
        name += word_start ? static_cast<char>(toupper(u)) : c;
        word_start = false;
    }
    return name.empty() ? "Empty" : name;
}

// Names each case after its row's `name`.
struct RowName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row> &info) const
    {
        return case_name(info.param.name);
    }
};

namespace cases {
template <typename Row>
    requires requires(const Row &row, std::ostream &os) { os << row.name; }
void PrintTo(const Row &row, std::ostream *os)
{
    *os << row.name;
}
} // namespace cases

// gtest's printer finds it by the row's type, for rows of the global namespace and of the
// unnamed one that the suites keep their rows in.
using cases::PrintTo;
namespace {
using cases::PrintTo;
} // namespace

#endif

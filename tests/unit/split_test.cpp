/*
 * Checks split against a table of texts with their expected pieces, each row run as a test of its
 * own. Separate tests cover what the table does not: that the pieces point into the text, that a
 * longer separator is kept whole and that an empty one aborts.
 */
#include "platform/split.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct split_case {
    // Becomes part of the test's name, so it has to be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::string text;
    std::vector<std::string> pieces;
};

// The phrase's bytes, spelled out in hexadecimal so that the expectation does
// not depend on how a literal is compiled.
const std::string phrase = "\xD0\xBC\xD0\xB0\xD0\xBC\xD0\xB0\x7C"
                           "\xD0\xBC\xD1\x8B\xD0\xBB\xD0\xB0\x7C"
                           "\xD1\x80\xD0\xB0\xD0\xBC\xD1\x83\x7C"
                           "\xD1\x81\x7C"
                           "\xD0\xBC\xD1\x8B\xD0\xBB\xD0\xBE\xD0\xBC";

// Has to stay below `phrase`, which it copies: the objects of one file are initialised in the
// order they are defined.
const std::vector<split_case> cases = {
    {"phrase",
     phrase,
     {"\xD0\xBC\xD0\xB0\xD0\xBC\xD0\xB0\x7C", "\xD0\xBC\xD1\x8B\xD0\xBB\xD0\xB0\x7C",
      "\xD1\x80\xD0\xB0\xD0\xBC\xD1\x83\x7C", "\xD1\x81\x7C", "\xD0\xBC\xD1\x8B\xD0\xBB\xD0\xBE\xD0\xBC"}},
    {"no_separator", "abc", {"abc"}},
    {"ends_with_separator", "ab|", {"ab|", ""}},
    {"empty_text", "", {""}},
    {"only_separator", "|", {"|", ""}},
    {"starts_with_separator", "|ab", {"|", "ab"}},
    {"adjacent_separators", "a||b", {"a|", "|", "b"}},
    {"multibyte_letters_around_separator", "\xD1\x81|\xD1\x81", {"\xD1\x81|", "\xD1\x81"}},
};

// GoogleTest finds this through the argument's namespace and prints the name instead of the raw
// contents of the row.
void PrintTo(const split_case& c, std::ostream* out)
{
    *out << c.name;
}

class split_table : public testing::TestWithParam<split_case> {};

TEST_P(split_table, cuts_after_each_separator_and_joins_back)
{
    const split_case& c = GetParam();
    const auto pieces = platform::split(c.text, "|");

    // Ends the test on a mismatch, since the loop indexes both vectors with one counter.
    ASSERT_EQ(pieces.size(), c.pieces.size());
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(pieces[i], c.pieces[i]) << "piece " << i;
        joined += pieces[i];
    }
    EXPECT_EQ(joined, c.text);
}

std::string case_name(const testing::TestParamInfo<split_case>& param_info)
{
    return param_info.param.name;
}

INSTANTIATE_TEST_SUITE_P(split, split_table, testing::ValuesIn(cases), case_name);

TEST(split, pieces_are_views_into_the_text)
{
    const std::string_view text = "a|b";
    const auto pieces = platform::split(text, "|");
    ASSERT_EQ(pieces.size(), 2U);
    EXPECT_EQ(pieces[0].data(), text.data());
    // The first piece, "a|", takes 2 bytes, so the second starts at offset 2.
    EXPECT_EQ(pieces[1].data(), text.data() + 2);
}

TEST(split, multibyte_separator_stays_whole)
{
    // The cuts fall at 3 and 6; 6 is the end of the text, which leaves an empty last piece.
    const auto pieces = platform::split("a::b::", "::");
    EXPECT_EQ(pieces, (std::vector<std::string_view>{"a::", "b::", ""}));
}

TEST(split_death, empty_separator_aborts)
{
    // The pattern is matched against what the child process wrote to standard error before it
    // aborted.
    EXPECT_DEATH(static_cast<void>(platform::split("abc", "")), "empty separator");
}

} // namespace

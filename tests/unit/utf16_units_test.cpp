/*
 * Checks how many bytes of a UTF-8 text a given number of UTF-16 units covers, one test for each
 * row of a table. The rows cover characters of one to four bytes and the places where the count
 * has to stop early or treat a byte as invalid.
 */
#include "platform/utf16_units.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct units_case {
    const char* name;
    std::string bytes;
    // Stands for the units a console took; it may be more than the text makes, and then the count
    // ends with the text.
    std::size_t units;
    std::size_t expected_bytes;
};

void PrintTo(const units_case& c, std::ostream* out)
{
    *out << c.name;
}

// A hexadecimal escape takes in every hex digit that follows, so the letter "a" after one is put
// in a literal of its own.
const std::vector<units_case> cases = {
    {"nothing_taken", "\xD0\xBC|\n", 0, 0},
    {"ascii", "ab|\n", 2, 2},
    {"two_byte_letters", "\xD0\xBC\xD0\xB0\xD0\xBC\xD0\xB0|\n", 3, 6},
    {"whole_line", "\xD0\xBC\xD0\xB0\xD0\xBC\xD0\xB0|\n", 6, 10},
    {"three_byte_character",
     "\xE2\x82\xAC"
     "a",
     1, 3},
    {"half_a_surrogate_pair_is_not_taken",
     "\xF0\x9F\x98\x80"
     "a",
     1, 0},
    {"whole_surrogate_pair",
     "\xF0\x9F\x98\x80"
     "a",
     2, 4},
    {"past_a_surrogate_pair",
     "\xF0\x9F\x98\x80"
     "a",
     3, 5},
    {"invalid_byte_stands_for_one_unit",
     "\xFF"
     "a",
     1, 1},
    {"truncated_character_at_the_end", "a\xD0", 2, 1},
    {"more_units_than_the_text_has", "ab", 5, 2},
};

class utf16_units_table : public testing::TestWithParam<units_case> {};

TEST_P(utf16_units_table, maps_units_back_to_whole_characters)
{
    const units_case& c = GetParam();
    EXPECT_EQ(platform::utf8_bytes_in_utf16_units(c.bytes, c.units), c.expected_bytes);
}

std::string case_name(const testing::TestParamInfo<units_case>& param_info)
{
    return param_info.param.name;
}

INSTANTIATE_TEST_SUITE_P(utf16_units, utf16_units_table, testing::ValuesIn(cases), case_name);

} // namespace

#include "platform/line_writer.hpp"
#include "platform/split.hpp"

#include <cstddef>
#include <string_view>

int main()
{
    constexpr std::string_view s = "мама|мыла|раму|с|мылом";
    static_assert(s.size() == 40, "the phrase must be compiled as 40 bytes of UTF-8");

    const auto pieces = platform::split(s, "|");
    // NOLINTNEXTLINE(modernize-loop-convert): the number of pieces is taken once, before the loop
    for (std::size_t index = 0, count = pieces.size(); index < count; ++index) {
        const std::string_view str = pieces[index];
        platform::print_line(str);
    }
}

#pragma once

#include <cstddef>
#include <span>

namespace platform {

// How many of the UTF-8 `bytes` make up the first `units` UTF-16 code units,
// counting whole characters only, so that after a console took part of a line
// only the rest is sent again. A byte that cannot start a character stands for
// one unit, as the system's replacement character does.
constexpr std::size_t utf8_bytes_in_utf16_units(std::span<const char> bytes, std::size_t units) noexcept
{
    std::size_t consumed = 0;
    while (consumed < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[consumed]);
        std::size_t length = 1;
        std::size_t width = 1;
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            width = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        }
        if (width > units || length > bytes.size() - consumed) {
            break;
        }
        units -= width;
        consumed += length;
    }
    return consumed;
}

} // namespace platform

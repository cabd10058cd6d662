#pragma once

#include "write_result.hpp"

#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>

namespace platform {

// Writes `text` followed by a line feed through `write_some`, which takes a
// span of bytes and returns a write_result. The whole line goes out in one
// call; only when that call takes part of it is the rest sent again, for as
// long as each call takes something. The first failing call ends the line and
// its error is returned.
template <typename WriteSome>
write_result write_line(WriteSome&& write_some, std::string_view text) noexcept
{
    constexpr std::size_t inline_capacity = 256;
    std::array<char, inline_capacity> inline_buffer; // NOLINT(cppcoreguidelines-pro-type-member-init)
    std::unique_ptr<char[]> heap_buffer; // NOLINT(modernize-avoid-c-arrays): sized at run time, never throws

    const std::size_t length = text.size() + 1;
    char* line = inline_buffer.data();
    if (length > inline_capacity) {
        heap_buffer.reset(new (std::nothrow) char[length]);
        if (!heap_buffer) {
            return {0, out_of_memory_error};
        }
        line = heap_buffer.get();
    }
    if (!text.empty()) {
        std::memcpy(line, text.data(), text.size());
    }
    line[text.size()] = '\n';

    std::span<const char> rest(line, length);
    write_result total;
    while (!rest.empty()) {
        const write_result step = write_some(rest);
        total.bytes_written += step.bytes_written;
        rest = rest.subspan(step.bytes_written);
        if (step.error != 0) {
            total.error = step.error;
            break;
        }
        if (step.bytes_written == 0) {
            break;
        }
    }
    return total;
}

// Writes `text` and a line feed to standard output.
write_result print_line(std::string_view text) noexcept;

} // namespace platform

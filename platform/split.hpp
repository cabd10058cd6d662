#pragma once

#include <string_view>
#include <vector>

namespace platform {

// Cuts `text` after every occurrence of `separator`, searching bytes from the
// start. Each piece but the last ends with the separator that closes it; the
// last piece is the rest after the final separator (empty when the text ends
// with one, the whole text when none occurs). The pieces are views into `text`
// and, joined in order, give it back.
//
// Precondition: `separator` is not empty. An empty separator has no cut points
// to find, so it is treated as a programming error and aborts the process.
std::vector<std::string_view> split(std::string_view text, std::string_view separator);

} // namespace platform

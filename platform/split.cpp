/*
 * Finds the separator in two passes: the first counts the matches so that the vector is allocated
 * once, the second cuts the views. Both resume right behind the match they found, so they agree on
 * the number of pieces.
 */
#include "split.hpp"

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {

std::size_t count_occurrences(std::string_view text, std::string_view separator)
{
    std::size_t count = 0;
    for (auto at = text.find(separator); at != std::string_view::npos;
         at = text.find(separator, at + separator.size())) {
        ++count;
    }
    return count;
}

} // namespace

std::vector<std::string_view> split(std::string_view text, std::string_view separator)
{
    // An empty separator matches without moving the search on, so the counting loop would never
    // end.
    if (separator.empty()) {
        std::fputs("split: empty separator\n", stderr);
        std::abort();
    }

    std::vector<std::string_view> pieces;
    pieces.reserve(count_occurrences(text, separator) + 1);

    std::size_t start = 0;
    for (auto at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        const std::size_t end = at + separator.size();
        pieces.push_back(text.substr(start, end - start));
        start = end;
    }
    // For "ab|" `start` is 3 here, the size of the text, and substr gives the empty last piece.
    pieces.push_back(text.substr(start));
    return pieces;
}

} // namespace platform

#include "line_writer.hpp"

#include "standard_output.hpp"

namespace platform {

write_result print_line(std::string_view text) noexcept
{
    const write_result result = write_line(write_standard_output, text);
    if (result.error != 0) {
        // The stream has kept its own failures; this also keeps a line that
        // could not be formed at all.
        note_lost_output(result.error);
    }
    return result;
}

} // namespace platform

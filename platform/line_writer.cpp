#include "line_writer.hpp"

#include "standard_output.hpp"

namespace platform {

write_result print_line(std::string_view text) noexcept
{
    return write_line(write_standard_output, text);
}

} // namespace platform

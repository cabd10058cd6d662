#include "standard_output.hpp"

#include <cerrno>

#include <unistd.h>

namespace platform {

namespace {

int first_lost_output_error = 0;

write_result fail(int error) noexcept
{
    note_lost_output(error);
    return {0, error};
}

} // namespace

void note_lost_output(int error) noexcept
{
    if (first_lost_output_error == 0 && error != EPIPE) {
        first_lost_output_error = error;
    }
}

// File descriptor 1 needs no set-up: a terminal, a file and a pipe all take
// the UTF-8 bytes as they are.
void open_standard_output() noexcept {}

write_result write_standard_output(std::span<const char> bytes) noexcept
{
    for (;;) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written > 0) {
            return {static_cast<std::size_t>(written), 0};
        }
        if (written == 0) {
            return fail(EIO);
        }
        if (errno != EINTR) {
            return fail(errno);
        }
    }
}

int standard_output_error() noexcept
{
    return first_lost_output_error;
}

} // namespace platform

/*
 * Sets the signal handling that holds while `main` runs and, at exit, reports lost output and ends
 * the process. It uses write and _exit directly, with no stream buffer in between.
 */
#include "startup.hpp"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <string_view>

#include <unistd.h>

namespace platform {

namespace {

// _exit may be called from a signal handler; exit may not, and it would also run the static
// destructors from inside the handler.
extern "C" void end_on_interrupt(int /*signal*/)
{
    ::_exit(interrupted_exit_status);
}

} // namespace

void install_interrupt_handling() noexcept
{
    struct sigaction interrupt = {};
    interrupt.sa_handler = end_on_interrupt;
    sigemptyset(&interrupt.sa_mask);
    ::sigaction(SIGINT, &interrupt, nullptr);

    // A reader that has gone away shows as EPIPE from write, not as death.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

void report_write_error(int error) noexcept
{
    constexpr std::string_view prefix = "str: write error: ";
    const std::string_view reason = std::strerror(error);
    std::array<char, 256> message{};
    // Keeps room for the 18 bytes of the prefix and the line feed, so a reason is cut at 237
    // bytes.
    const std::size_t reason_length = std::min(reason.size(), message.size() - prefix.size() - 1);
    std::memcpy(message.data(), prefix.data(), prefix.size());
    std::memcpy(message.data() + prefix.size(), reason.data(), reason_length);
    const std::size_t length = prefix.size() + reason_length + 1;
    message[length - 1] = '\n';
    // There is nowhere left to report a failure of this write.
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, message.data(), length);
}

void end_process(int status) noexcept
{
    ::_exit(status);
}

} // namespace platform

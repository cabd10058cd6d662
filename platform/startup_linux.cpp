#include "standard_output.hpp"
#include "startup.hpp"

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>
#include <string_view>

#include <unistd.h>

namespace platform {

namespace {

extern "C" void end_on_interrupt(int /*signal*/)
{
    ::_exit(interrupted_exit_status);
}

void install_signal_handling() noexcept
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
    const std::size_t reason_length = std::min(reason.size(), message.size() - prefix.size() - 1);
    std::memcpy(message.data(), prefix.data(), prefix.size());
    std::memcpy(message.data() + prefix.size(), reason.data(), reason_length);
    const std::size_t length = prefix.size() + reason_length + 1;
    message[length - 1] = '\n';
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, message.data(), length);
}

struct process_lifetime {
    process_lifetime() noexcept
    {
        install_signal_handling();
        open_standard_output();
    }

    process_lifetime(const process_lifetime&) = delete;
    process_lifetime& operator=(const process_lifetime&) = delete;
    process_lifetime(process_lifetime&&) = delete;
    process_lifetime& operator=(process_lifetime&&) = delete;

    // Runs once `main` has returned.
    ~process_lifetime()
    {
        if (const int error = standard_output_error(); error != 0) {
            report_write_error(error);
            ::_exit(write_error_exit_status);
        }
    }
};

const process_lifetime lifetime;

} // namespace

} // namespace platform

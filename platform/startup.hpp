#pragma once

namespace platform {

inline constexpr int interrupted_exit_status = 2;
inline constexpr int write_error_exit_status = 1;

// Start-up, before `main`, and exit, after it returns, are run by a static
// object in startup.cpp; these are the operating system's parts of them.

// Ctrl+C (and Ctrl+Break where there is one) ends the process at once with
// interrupted_exit_status and no message; a reader that goes away shows as a
// write error rather than ending the process.
void install_interrupt_handling() noexcept;

// Writes "str: write error: " and the system's text for `error` to standard
// error as one line.
void report_write_error(int error) noexcept;

// Ends the process with `status` at once: nothing is left to flush.
[[noreturn]] void end_process(int status) noexcept;

} // namespace platform

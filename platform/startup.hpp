#pragma once

namespace platform {

// Start-up runs before `main` and exit after it returns; both are set up by a
// static object in the operating system's start-up file. Exit reports lost
// output on standard error and ends the process with status 1; otherwise the
// normal exit status of 0 stands.
inline constexpr int interrupted_exit_status = 2;
inline constexpr int write_error_exit_status = 1;

} // namespace platform

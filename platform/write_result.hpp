#pragma once

#include <cstddef>

#ifndef _WIN32
#include <cerrno>
#endif

namespace platform {

// What a write reports: the bytes it took and the system's error code for the
// call that failed (0 when none did).
struct write_result {
    std::size_t bytes_written = 0;
    int error = 0;
};

// The system's code for a line that could not be formed for lack of memory.
#ifdef _WIN32
inline constexpr int out_of_memory_error = 8; // ERROR_NOT_ENOUGH_MEMORY, checked where <windows.h> is included
#else
inline constexpr int out_of_memory_error = ENOMEM;
#endif

} // namespace platform

/*
 * Ends the process when the console signals an interrupt and, at exit, reports lost output on
 * standard error. The report is built as one UTF-16 line in a fixed buffer, and only then does the
 * kind of the handle decide whether it is converted.
 */
#include "console_control_windows.hpp"
#include "startup.hpp"

#include <windows.h>

#include <array>
#include <cwchar>
#include <string_view>

namespace platform {

BOOL WINAPI end_on_interrupt(DWORD event)
{
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        ExitProcess(interrupted_exit_status);
    }
    return FALSE; // the console's other events keep the system's handling
}

void install_interrupt_handling() noexcept
{
    SetConsoleCtrlHandler(end_on_interrupt, TRUE);
}

// The system's text goes out as UTF-16 to a console, as UTF-8 to a file or
// pipe.
void report_write_error(int error) noexcept
{
    std::array<wchar_t, 512> message{};
    constexpr std::wstring_view prefix = L"str: write error: ";
    prefix.copy(message.data(), prefix.size());
    std::size_t length = prefix.size();

    // The width flag drops the line breaks inside the system's text, which keeps the report on one
    // line. The size passed leaves one unit free for the line feed.
    const DWORD reason_length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_MAX_WIDTH_MASK,
                       nullptr, static_cast<DWORD>(error), 0, message.data() + length,
                       static_cast<DWORD>(message.size() - length - 1), nullptr);
    // A code the system has no text for is reported by its number, for example "error 1234".
    if (reason_length == 0) {
        length += static_cast<std::size_t>(
            std::swprintf(message.data() + length, message.size() - length - 1, L"error %d", error));
    } else {
        length += reason_length;
    }
    // The system's text can end in a blank. The trimming stops at the prefix, which ends in a
    // blank of its own.
    while (length > prefix.size() &&
           (message[length - 1] == L' ' || message[length - 1] == L'\r' || message[length - 1] == L'\n')) {
        --length;
    }
    message[length++] = L'\n';

    const HANDLE standard_error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(standard_error, &mode) != FALSE) {
        WriteConsoleW(standard_error, message.data(), static_cast<DWORD>(length), &written, nullptr);
        return;
    }
    // One UTF-16 unit takes at most three bytes in UTF-8, and a surrogate pair four for its two
    // units, so the whole message fits.
    std::array<char, 3 * 512> bytes{};
    const int byte_count = WideCharToMultiByte(CP_UTF8, 0, message.data(), static_cast<int>(length), bytes.data(),
                                               static_cast<int>(bytes.size()), nullptr, nullptr);
    if (byte_count > 0) {
        WriteFile(standard_error, bytes.data(), static_cast<DWORD>(byte_count), &written, nullptr);
    }
}

void end_process(int status) noexcept
{
    ExitProcess(static_cast<UINT>(status));
}

} // namespace platform

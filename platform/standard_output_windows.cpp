/*
 * Sends bytes to the standard output handle: converted to UTF-16 for a console, unchanged for
 * anything else. open_standard_output takes the handle and settles which of the two applies, so it
 * has to run before the first write; until then the handle is invalid and writes fail. Failures on
 * either path go through one helper, which also offers the error to the first-error record that is
 * read at exit.
 */
#include "standard_output.hpp"
#include "utf16_units.hpp"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <memory>
#include <new>

namespace platform {

static_assert(out_of_memory_error == ERROR_NOT_ENOUGH_MEMORY);

namespace {

HANDLE output = INVALID_HANDLE_VALUE;
bool output_is_console = false;
int first_lost_output_error = 0;

bool reader_is_gone(DWORD error) noexcept
{
    // Wine reports a pipe whose reader has closed as "not connected".
    return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED;
}

write_result fail(DWORD error) noexcept
{
    note_lost_output(static_cast<int>(error));
    return {0, static_cast<int>(error)};
}

write_result write_console(std::span<const char> bytes) noexcept
{
    constexpr std::size_t inline_capacity = 256;
    std::array<wchar_t, inline_capacity> inline_units; // NOLINT(cppcoreguidelines-pro-type-member-init)
    std::unique_ptr<wchar_t[]> heap_units; // NOLINT(modernize-avoid-c-arrays): sized at run time, never throws

    // The conversion counts in int.
    if (bytes.size() > static_cast<std::size_t>(MAXLONG)) {
        bytes = bytes.first(static_cast<std::size_t>(MAXLONG));
    }
    // UTF-8 never needs more UTF-16 units than it has bytes.
    wchar_t* units = inline_units.data();
    if (bytes.size() > inline_capacity) {
        heap_units.reset(new (std::nothrow) wchar_t[bytes.size()]);
        if (!heap_units) {
            return fail(ERROR_NOT_ENOUGH_MEMORY);
        }
        units = heap_units.get();
    }
    const int unit_count = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), units,
                                               static_cast<int>(bytes.size()));
    if (unit_count <= 0) {
        return fail(GetLastError());
    }

    DWORD written = 0;
    if (WriteConsoleW(output, units, static_cast<DWORD>(unit_count), &written, nullptr) == FALSE) {
        return fail(GetLastError());
    }
    // The console counts in units, the caller in bytes. If it took 3 units of two-byte letters, 6
    // bytes are consumed and the caller resends from the fourth letter.
    const std::size_t consumed =
        written == static_cast<DWORD>(unit_count) ? bytes.size() : utf8_bytes_in_utf16_units(bytes, written);
    // This happens when only half of a surrogate pair was taken. It has to be an error: on 0 bytes
    // without one, write_line would stop and report success.
    if (consumed == 0) {
        return fail(ERROR_WRITE_FAULT);
    }
    return {consumed, 0};
}

write_result write_file(std::span<const char> bytes) noexcept
{
    // WriteFile counts in a DWORD; a longer span is cut here and comes back as a short write.
    const auto length = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), MAXDWORD));
    DWORD written = 0;
    if (WriteFile(output, bytes.data(), length, &written, nullptr) == FALSE) {
        return fail(GetLastError());
    }
    if (written == 0) {
        return fail(ERROR_WRITE_FAULT);
    }
    return {written, 0};
}

} // namespace

void note_lost_output(int error) noexcept
{
    // The caller still gets the error of a closed pipe; only the record, and with it the exit
    // status, passes over it.
    if (first_lost_output_error == 0 && !reader_is_gone(static_cast<DWORD>(error))) {
        first_lost_output_error = error;
    }
}

void open_standard_output() noexcept
{
    output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console, so files, pipes and a null handle all go to
    // WriteFile.
    output_is_console = GetConsoleMode(output, &mode) != FALSE;
}

write_result write_standard_output(std::span<const char> bytes) noexcept
{
    if (output == INVALID_HANDLE_VALUE) {
        return fail(ERROR_INVALID_HANDLE);
    }
    return output_is_console ? write_console(bytes) : write_file(bytes);
}

int standard_output_error() noexcept
{
    return first_lost_output_error;
}

} // namespace platform

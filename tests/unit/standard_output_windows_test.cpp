/*
 * Writes one short line through the real output functions to an invalid handle, a null handle and
 * a temporary file. Each case looks at the returned result and at the thread's last error, which
 * tells a refusal by the code itself from one by the system. The handle and the first recorded
 * error belong to the process, so they carry over from case to case.
 */
#include "platform/standard_output.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <string_view>

namespace {

constexpr std::string_view line = "\xD1\x81\x7C\n";

// The standard output stream takes its handle once, so each case sets the
// process's handle first and opens the stream again.
platform::write_result write_with_handle(HANDLE handle, DWORD& last_error)
{
    SetStdHandle(STD_OUTPUT_HANDLE, handle);
    platform::open_standard_output();
    // Cleared only after the opening, because GetConsoleMode fails for these handles and sets the
    // last error itself.
    SetLastError(ERROR_SUCCESS);
    const auto result = platform::write_standard_output(line);
    last_error = GetLastError();
    return result;
}

TEST(windows_standard_output, invalid_handle_fails_without_a_system_call)
{
    DWORD last_error = 0;
    const auto result = write_with_handle(INVALID_HANDLE_VALUE, last_error);

    EXPECT_EQ(result.bytes_written, 0U);
    EXPECT_EQ(result.error, ERROR_INVALID_HANDLE);
    EXPECT_EQ(last_error, static_cast<DWORD>(ERROR_SUCCESS)) << "a system call was made";
    // The null-handle case records the same code, so this holds whichever of the two runs first.
    EXPECT_EQ(platform::standard_output_error(), ERROR_INVALID_HANDLE);
}

TEST(windows_standard_output, null_handle_is_refused_by_the_system)
{
    DWORD last_error = 0;
    // Null differs from INVALID_HANDLE_VALUE, so it passes the early check and reaches WriteFile,
    // which sets the last error.
    const auto result = write_with_handle(nullptr, last_error);

    EXPECT_EQ(result.bytes_written, 0U);
    EXPECT_EQ(result.error, ERROR_INVALID_HANDLE);
    EXPECT_EQ(last_error, static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(windows_standard_output, file_gets_the_bytes_unchanged)
{
    std::array<char, MAX_PATH> directory{};
    std::array<char, MAX_PATH> path{};
    ASSERT_NE(GetTempPathA(MAX_PATH, directory.data()), 0U);
    ASSERT_NE(GetTempFileNameA(directory.data(), "str", 0, path.data()), 0U);
    // GetTempFileNameA has already created the file, hence CREATE_ALWAYS; closing the handle
    // deletes it.
    const HANDLE file = CreateFileA(path.data(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);

    DWORD last_error = 0;
    const auto result = write_with_handle(file, last_error);
    EXPECT_EQ(result.bytes_written, line.size());
    EXPECT_EQ(result.error, 0);

    std::array<char, 16> read_back{};
    DWORD read = 0;
    // The write left the file position behind the 4 bytes, so reading has to go back to the start.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    ASSERT_NE(ReadFile(file, read_back.data(), read_back.size(), &read, nullptr), FALSE);
    EXPECT_EQ(std::string_view(read_back.data(), read), line);
    CloseHandle(file);
}

} // namespace

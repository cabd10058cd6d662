/*
 * Runs write_line against a recording stream in place of a system call. The recorded calls show
 * how the line was offered, the received bytes show what got through, and the returned result has
 * to agree with both.
 */
#include "platform/line_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace {

// Records every call it gets; each call takes at most `step_limit` bytes and
// the calls listed in `failing_calls` fail with `failure`.
struct recording_stream {
    // The largest size_t, so by default a call takes all it is offered.
    std::size_t step_limit = static_cast<std::size_t>(-1);
    // Indices into `calls`, from 0; failing calls are counted too.
    std::vector<std::size_t> failing_calls;
    int failure = EIO;

    // What each call was offered, including the bytes it did not take, so a rest that is sent
    // again appears here twice.
    std::vector<std::string> calls;
    std::string received;

    platform::write_result operator()(std::span<const char> bytes)
    {
        // Read before the call is recorded, so that the first call has index 0.
        const std::size_t call = calls.size();
        calls.emplace_back(bytes.begin(), bytes.end());
        if (std::ranges::find(failing_calls, call) != failing_calls.end()) {
            return {0, failure};
        }
        const std::size_t taken = std::min(step_limit, bytes.size());
        received.append(bytes.data(), taken);
        return {taken, 0};
    }
};

TEST(write_line, one_call_with_line_feed_appended)
{
    recording_stream stream;
    const auto result = platform::write_line(stream, "\xD1\x81|");

    EXPECT_EQ(stream.calls, (std::vector<std::string>{"\xD1\x81|\n"}));
    EXPECT_EQ(result.bytes_written, 4U);
    EXPECT_EQ(result.error, 0);
}

TEST(write_line, bytes_pass_unchanged)
{
    recording_stream stream;
    constexpr char raw[] = "%s \"q\" \t\r\0\xFF"; // NOLINT(modernize-avoid-c-arrays): keeps the zero byte
    // The explicit length of 11 keeps the zero byte and the one after it; a conversion from the
    // bare array would stop at 9.
    const std::string text(raw, sizeof(raw) - 1);
    static_cast<void>(platform::write_line(stream, text));

    ASSERT_EQ(stream.calls.size(), 1U);
    EXPECT_EQ(stream.calls[0], text + "\n");
}

TEST(write_line, empty_text_is_a_bare_line_feed)
{
    recording_stream stream;
    static_cast<void>(platform::write_line(stream, ""));
    EXPECT_EQ(stream.calls, (std::vector<std::string>{"\n"}));
}

TEST(write_line, long_line_is_still_one_call)
{
    recording_stream stream;
    // One mebibyte is far beyond the 256-byte inline buffer, so the line is formed on the heap.
    const std::string text(1 << 20, 'x');
    const auto result = platform::write_line(stream, text);

    ASSERT_EQ(stream.calls.size(), 1U);
    EXPECT_EQ(stream.calls[0], text + "\n");
    EXPECT_EQ(result.bytes_written, text.size() + 1);
}

TEST(write_line, short_write_is_completed)
{
    recording_stream stream;
    // The 11 bytes go out as 4, 4 and 3, so the three calls are offered 11, 7 and 3 bytes. The
    // limit counts bytes, not characters.
    stream.step_limit = 4;
    const auto result = platform::write_line(stream, "\xD0\xBC\xD1\x8B\xD0\xBB\xD0\xBE\xD0\xBC");

    EXPECT_EQ(stream.received, "\xD0\xBC\xD1\x8B\xD0\xBB\xD0\xBE\xD0\xBC\n");
    EXPECT_EQ(stream.calls, (std::vector<std::string>{"\xD0\xBC\xD1\x8B\xD0\xBB\xD0\xBE\xD0\xBC\n",
                                                      "\xD0\xBB\xD0\xBE\xD0\xBC\n", "\xD0\xBC\n"}));
    EXPECT_EQ(result.bytes_written, 11U);
    EXPECT_EQ(result.error, 0);
}

TEST(write_line, failing_call_ends_the_line_and_is_reported)
{
    recording_stream stream;
    stream.step_limit = 3;
    // Call 0 takes "abc"; call 1 is offered "def\n" and fails. There is no third call, and the 3
    // bytes already taken stay in the result.
    stream.failing_calls = {1};
    stream.failure = ENOSPC;
    const auto result = platform::write_line(stream, "abcdef");

    EXPECT_EQ(stream.calls.size(), 2U);
    EXPECT_EQ(stream.received, "abc");
    EXPECT_EQ(result.bytes_written, 3U);
    EXPECT_EQ(result.error, ENOSPC);
}

TEST(write_line, failure_on_first_call_writes_nothing)
{
    recording_stream stream;
    stream.failing_calls = {0};
    // write_line returns EPIPE like any other error; passing over a closed pipe is left to
    // note_lost_output.
    stream.failure = EPIPE;
    const auto result = platform::write_line(stream, "abc");

    EXPECT_EQ(stream.calls.size(), 1U);
    EXPECT_EQ(result.bytes_written, 0U);
    EXPECT_EQ(result.error, EPIPE);
}

} // namespace

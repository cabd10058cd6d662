/*
 * Calls the control handler directly, with no console event raised, to see which events end the
 * process.
 */
#include "platform/console_control_windows.hpp"

#include <gtest/gtest.h>

namespace {

TEST(console_control_death, ctrl_c_and_ctrl_break_end_the_process_with_status_2)
{
    // The call does not return, so it runs in a child process, whose exit status is compared.
    EXPECT_EXIT(platform::end_on_interrupt(CTRL_C_EVENT), testing::ExitedWithCode(2), "");
    EXPECT_EXIT(platform::end_on_interrupt(CTRL_BREAK_EVENT), testing::ExitedWithCode(2), "");
}

TEST(console_control, other_events_are_left_to_the_system)
{
    for (const DWORD event : {DWORD{CTRL_CLOSE_EVENT}, DWORD{CTRL_LOGOFF_EVENT}, DWORD{CTRL_SHUTDOWN_EVENT}}) {
        EXPECT_EQ(platform::end_on_interrupt(event), FALSE) << "event " << event;
    }
}

} // namespace

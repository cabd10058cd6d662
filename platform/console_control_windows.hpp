#pragma once

#include <windows.h>

namespace platform {

// The console control handler that start-up installs: Ctrl+C and Ctrl+Break
// end the process with the interrupted status; for any other event it
// returns FALSE, leaving it to the system.
BOOL WINAPI end_on_interrupt(DWORD event);

} // namespace platform

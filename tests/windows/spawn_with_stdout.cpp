// Starts a program whose standard output handle is the invalid-handle value
// or 0, which no shell can arrange, and exits with the program's status.
// Usage: spawn_with_stdout invalid|null PROGRAM
#include <windows.h>

#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "invalid") != 0 && std::strcmp(argv[1], "null") != 0)) {
        return 125;
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = std::strcmp(argv[1], "invalid") == 0 ? INVALID_HANDLE_VALUE : nullptr;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);

    std::string command = std::string("\"") + argv[2] + "\"";
    PROCESS_INFORMATION process{};
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process) ==
        FALSE) {
        return 126;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 127;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(status);
}

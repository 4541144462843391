// A console program that runs another on its own console and waits for it,
// as cmd does, but lets Ctrl+C in the console pass it by; then prints the
// other's exit code and ends with it. For the tests of Ctrl+C in a console
// under Wine.
//
//   console_parent PROGRAM
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

BOOL WINAPI pass_by(DWORD type) {
    return type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: console_parent PROGRAM\n");
        return 2;
    }
    // A handler of its own, not the ignoring flag, which the child would inherit.
    SetConsoleCtrlHandler(pass_by, TRUE);
    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(argv[1], command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &start, &process)) {
        std::fprintf(stderr, "console_parent: cannot start the program (error %lu)\n",
                     GetLastError());
        return 2;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    std::printf("exit code %lu\n", code);
    std::fflush(stdout);
    return static_cast<int>(code);
}

// Runs a command line of the package's Apps & features entry as Windows and
// management tools run it: the value's text as it is, through CreateProcess,
// waiting for the program, whose exit code becomes this one's.
//
//   run_registered.exe VALUE      e.g. QuietUninstallString
//
// Exit codes: the program's; 125 when the value or the program cannot be had.
#include <cstdio>
#include <string>

#include <windows.h>

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2) {
        std::fwprintf(stderr, L"usage: run_registered VALUE\n");
        return 125;
    }
    const wchar_t *key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ht7250-tool";
    DWORD size = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, argv[1], RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        std::fwprintf(stderr, L"run_registered: the entry has no %ls\n", argv[1]);
        return 125;
    }
    std::wstring line(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, argv[1], RRF_RT_REG_SZ, nullptr, line.data(), &size) != ERROR_SUCCESS)
        return 125;
    line.resize(wcslen(line.c_str()));
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process)) {
        std::fwprintf(stderr, L"run_registered: cannot start %ls (error %lu)\n", line.c_str(), GetLastError());
        return 125;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 125;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(code);
}

// What the Wine harnesses ask of Windows itself:
//
//   win_probe.exe run VALUE    runs a command line of the package's Apps &
//                              features entry (e.g. QuietUninstallString) as
//                              Windows and management tools do: the text as
//                              it is, through CreateProcess, waiting for the
//                              program; its exit code becomes this one's
//   win_probe.exe target LNK   prints the path a shortcut starts, in UTF-8,
//                              as the shell resolves it
//   win_probe.exe start LNK    opens a shortcut as the Start menu does: its
//                              target with its arguments, in its folder;
//                              returns once it has started
//   win_probe.exe codepage PROGRAM [ARG...]
//                              runs PROGRAM in this console, as a batch file
//                              would, and prints the console's output code
//                              page before and after: "437 437"; its exit
//                              code becomes this one's
//
// Exit code 125 when the value, the program or the shortcut cannot be had.
#include <cstdio>
#include <string>

#include <windows.h>
#include <shlobj.h>

namespace {

const int Failed = 125;

int run(std::wstring line)
{
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process)) {
        std::fwprintf(stderr, L"win_probe: cannot start %ls (error %lu)\n", line.c_str(), GetLastError());
        return Failed;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = Failed;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(code);
}

int runRegistered(const wchar_t *value)
{
    const wchar_t *key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ht7250-tool";
    DWORD size = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, value, RRF_RT_REG_SZ, nullptr, nullptr, &size) != ERROR_SUCCESS) {
        std::fwprintf(stderr, L"win_probe: the entry has no %ls\n", value);
        return Failed;
    }
    std::wstring line(size / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, value, RRF_RT_REG_SZ, nullptr, line.data(), &size) != ERROR_SUCCESS)
        return Failed;
    line.resize(wcslen(line.c_str()));
    return run(line);
}

int codePageAround(int argc, wchar_t **argv)
{
    std::wstring line;
    for (int i = 0; i < argc; ++i)
        line += (i ? L" \"" : L"\"") + std::wstring(argv[i]) + L"\"";
    const UINT before = GetConsoleOutputCP();
    const int code = run(line);
    std::printf("%u %u\n", before, GetConsoleOutputCP());
    return code;
}

// From the item list, which holds the long names: Wine keeps the path beside
// it in the ANSI code page only, "???" for Chinese.
bool targetPath(IShellLinkW *link, wchar_t *path)
{
    PIDLIST_ABSOLUTE items = nullptr;
    if (FAILED(link->GetIDList(&items)) || !items)
        return false;
    const bool ok = SHGetPathFromIDListW(items, path) && path[0];
    CoTaskMemFree(items);
    return ok;
}

// What a shortcut starts, as the shell reads it.
struct Shortcut {
    std::wstring target, arguments, folder;
};

bool readShortcut(const wchar_t *lnk, Shortcut &shortcut)
{
    if (FAILED(CoInitialize(nullptr)))
        return false;
    IShellLinkW *link = nullptr;
    IPersistFile *file = nullptr;
    wchar_t path[MAX_PATH] = {}, arguments[INFOTIPSIZE] = {}, folder[MAX_PATH] = {};
    const bool ok = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                               reinterpret_cast<void **>(&link)))
        && SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void **>(&file)))
        && SUCCEEDED(file->Load(lnk, STGM_READ))
        && targetPath(link, path)
        && SUCCEEDED(link->GetArguments(arguments, INFOTIPSIZE))
        && SUCCEEDED(link->GetWorkingDirectory(folder, MAX_PATH));
    if (file)
        file->Release();
    if (link)
        link->Release();
    if (!ok) {
        std::fwprintf(stderr, L"win_probe: %ls is no shortcut with a path\n", lnk);
        return false;
    }
    shortcut = {path, arguments, folder};
    return true;
}

int printTarget(const wchar_t *lnk)
{
    Shortcut shortcut;
    if (!readShortcut(lnk, shortcut))
        return Failed;
    char utf8[4 * MAX_PATH];
    const int n = WideCharToMultiByte(CP_UTF8, 0, shortcut.target.c_str(), -1, utf8, sizeof utf8, nullptr, nullptr);
    std::fwrite(utf8, 1, n > 0 ? std::size_t(n - 1) : 0, stdout);
    std::fputc('\n', stdout);
    return 0;
}

// As the shell opens a shortcut: its target with its arguments, in its
// folder, not waited for. (Wine's ShellExecuteEx on a .lnk hung in the
// test's prefix.)
int openShortcut(const wchar_t *lnk)
{
    Shortcut shortcut;
    if (!readShortcut(lnk, shortcut))
        return Failed;
    std::wstring line = L"\"" + shortcut.target + L"\"";
    if (!shortcut.arguments.empty())
        line += L" " + shortcut.arguments;
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        shortcut.folder.empty() ? nullptr : shortcut.folder.c_str(), &start, &process)) {
        std::fwprintf(stderr, L"win_probe: cannot start %ls (error %lu)\n", line.c_str(), GetLastError());
        return Failed;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc == 3 && std::wstring(argv[1]) == L"run")
        return runRegistered(argv[2]);
    if (argc == 3 && std::wstring(argv[1]) == L"target")
        return printTarget(argv[2]);
    if (argc == 3 && std::wstring(argv[1]) == L"start")
        return openShortcut(argv[2]);
    if (argc >= 3 && std::wstring(argv[1]) == L"codepage")
        return codePageAround(argc - 2, argv + 2);
    std::fwprintf(stderr, L"usage: win_probe run VALUE | win_probe target LNK | win_probe start LNK | "
                          L"win_probe codepage PROGRAM [ARG...]\n");
    return Failed;
}

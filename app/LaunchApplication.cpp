#include "LaunchApplication.h"

#include <windows.h>

#include <vector>

#include "Exceptions.h"
#include "Handles.h"

namespace {

// Quoted, so that a path with spaces cannot name another program
// (C:\Program.exe for C:\Program Files\...).
std::wstring LaunchCommandLine(const std::wstring& Executable, const std::wstring& Parameters) {
    return L"\"" + Executable + L"\" " + Parameters;
}

}  // namespace

void LaunchApplication(const std::wstring& Executable, const std::wstring& Parameters, const std::wstring& Title) {
    if (HWND window = FindWindowW(nullptr, Title.c_str())) {
        HWND owner = GetWindow(window, GW_OWNER);
        if (IsIconic(owner)) {
            OpenIcon(owner);
        }
        SetForegroundWindow(owner);
        return;
    }

    std::wstring line = LaunchCommandLine(Executable, Parameters);
    std::vector<wchar_t> commandLine(line.begin(), line.end());
    commandLine.push_back(L'\0');

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                        nullptr, &startup, &process)) {
        throw Exception(L"起動できませんでした");
    }
    // Closed at once: the tool neither waits for the target nor watches it.
    TKernelHandle started(process.hProcess);
    TKernelHandle firstThread(process.hThread);
}

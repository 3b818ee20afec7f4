// The check of a large release, seen from the user's side under Wine: from
// the click on the start button to the message window that asks to close
// the target (the backup, the download and the check of every entry lie in
// between), and the tool's peak memory by then. The wait is then given up,
// the target left running as it was.
//   release_check_bench prepare <fixture.exe> <target.exe> <InternalName>
//   release_check_bench click <tool.exe> <target.exe>
//       prints the seconds and the tool's peak memory in MiB
#include <windows.h>

#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Driver.h"
#include "FixturePaths.h"
#include "VersionResource.h"

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "release_check_bench: %s\n", message.c_str());
    std::exit(1);
}

int Click(const std::wstring& tool, const std::wstring& target) {
    TProcess running(target, L"");
    WaitForWindow(running, fixture_title::japanese, nullptr, 60s);
    TProcess process(tool, L"\"" + target + L"\"");
    HWND main = WaitForWindow(process, L"自動バージョンアップ", nullptr, 60s);
    if (!WaitUntil([&] { return !WindowText(Control(main, L"Memo1")).empty(); }, 60s)) Fail("no server details");
    const auto start = Clock::now();
    PostMessageW(Control(main, L"bbtnStart"), BM_CLICK, 0, 0);
    HWND message = nullptr;
    if (!WaitUntil([&] { return (message = FindTopWindow(process.Id(), L"メッセージ")) != nullptr; }, 600s)) {
        HWND box = FindAnyMessageBox(process.Id());
        Fail(box ? "the run ended: " + ToUtf8(MessageBoxText(box)) : std::string("no message window"));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    HANDLE handle = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, process.Id());
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    const bool known = handle && GetProcessMemoryInfo(handle, &counters, sizeof(counters));
    if (handle) CloseHandle(handle);
    if (!known) Fail("cannot read the tool's memory");

    // The user gives up the wait: the target stays as it was.
    PostMessageW(message, WM_KEYDOWN, VK_ESCAPE, 0);
    HWND box = WaitForMessageBox(process, L"_tervast64", 60s);
    CloseBox(box);
    PostMessageW(main, WM_CLOSE, 0, 0);
    process.WaitExit(60s);
    std::printf("%.2f %.1f\n", seconds, static_cast<double>(counters.PeakWorkingSetSize) / 1048576.0);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    try {
        if (mode == L"prepare" && argc == 5) {
            if (!CopyFileW(argv[2], argv[3], FALSE)) Fail("cannot copy the fixture");
            SetVersionStrings(argv[3], {{L"InternalName", argv[4]}});
            return 0;
        }
        if (mode == L"click" && argc == 4) return Click(argv[2], argv[3]);
    } catch (const std::exception& e) {
        Fail(e.what());
    }
    std::fprintf(stderr, "usage: release_check_bench prepare <fixture> <target> <address> | click <tool> <target>\n");
    return 2;
}

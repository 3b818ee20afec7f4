/*
 * Starts a helper program, with a named event and an optional library path on its command line,
 * and waits until that event is signalled to mark the module as held. The destructor ends the
 * program.
 */
#include "HeldModule.h"

#include <gtest/gtest.h>

#include "CodePage.h"

std::wstring ProbeLibrary() { return PROBE_MODULE_DLL; }
std::wstring HoldingProgram() { return HOLD_MODULE_EXE; }

// The work is done in Start because gtest's fatal assertions need a function that returns void.
THeldModule::THeldModule(const std::wstring& Program, const std::wstring& Library) { Start(Program, Library); }

void THeldModule::Start(const std::wstring& Program, const std::wstring& Library) {
    static int made = 0;
    // The process id and a per-process counter make each event name unique.
    const std::wstring event =
        L"Local\\tervast-held-module-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++made);
    TKernelHandle ready(CreateEventW(nullptr, TRUE, FALSE, event.c_str()));
    ASSERT_TRUE(ready) << GetLastError();
    std::wstring command = L"\"" + Program + L"\" " + event;
    if (!Library.empty()) command += L" \"" + Library + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        << ToUtf8(command) << ": " << GetLastError();
    CloseHandle(process.hThread);
    FProcess.Reset(process.hProcess);
    const HANDLE waits[] = {ready.Get(), FProcess.Get()};
    // Waiting on the process as well makes a helper that exits fail the test at once instead of
    // after 30 seconds.
    const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, 30000);
    ASSERT_EQ(woke, WAIT_OBJECT_0) << "the holding program ended or did not answer: " << ToUtf8(command);
    FHolds = true;
}

THeldModule::~THeldModule() {
    if (!FProcess) return;
    TerminateProcess(FProcess.Get(), 0);
    WaitForSingleObject(FProcess.Get(), 30000);
}

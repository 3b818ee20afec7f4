// GUI test driver: starts a Windows program of the tool, finds its windows
// and message boxes by title, reads their texts and presses their buttons.
// Everything polls with short sleeps up to a time limit; a limit that runs
// out raises TDriverError, so a test fails instead of hanging.
#pragma once

#include <windows.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "CodePage.h"

class TDriverError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using namespace std::chrono_literals;
inline constexpr std::chrono::milliseconds kDefaultTimeout = 20s;

// A started process; ended by force when the object goes while it runs.
class TProcess {
public:
    // Starts Exe with the command line "Exe" Arguments (Arguments as they
    // stand: quote them yourself). WorkDir empty: the exe's folder. A start
    // that fails for a passing reason (Wine's internal error under load, the
    // file held open by another program) is tried again a few times, about
    // 2.5 s in all; the last failure raises TDriverError naming the program
    // and the error.
    TProcess(const std::wstring& exe, const std::wstring& arguments, const std::wstring& workDir = {});
    ~TProcess();
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;

    DWORD Id() const { return FInfo.dwProcessId; }
    DWORD ThreadId() const { return FInfo.dwThreadId; }
    bool Running() const;
    // Waits for the end; the exit code. Raises when the limit runs out.
    DWORD WaitExit(std::chrono::milliseconds timeout = kDefaultTimeout);
    void Kill();

private:
    PROCESS_INFORMATION FInfo{};
};

// Top-level windows of the process (visible ones only when asked).
std::vector<HWND> TopWindows(DWORD processId, bool visibleOnly = true);
// The first visible top-level window of the process with this title (and
// class, when given); nullptr when there is none now.
HWND FindTopWindow(DWORD processId, const std::wstring& title, const wchar_t* className = nullptr);
// Polls until FindTopWindow finds one; raises when the limit runs out or
// the process ends first.
HWND WaitForWindow(const TProcess& process, const std::wstring& title, const wchar_t* className = nullptr,
                   std::chrono::milliseconds timeout = kDefaultTimeout);

// Message boxes: class #32770.
inline constexpr const wchar_t* kMessageBoxClass = L"#32770";
HWND WaitForMessageBox(const TProcess& process, const std::wstring& caption,
                       std::chrono::milliseconds timeout = kDefaultTimeout);
// Any visible message box of the process; nullptr when none.
HWND FindAnyMessageBox(DWORD processId);
std::wstring MessageBoxText(HWND box);
// Clicks the button with that id (IDOK by default), posted.
void PressButton(HWND box, int id = IDOK);
// Presses the button and waits until the box is gone; raises when it stays.
void CloseBox(HWND box, int id = IDOK, std::chrono::milliseconds timeout = kDefaultTimeout);

// Text of a window or control (WM_GETTEXT, works across processes).
std::wstring WindowText(HWND window);
// The simple text of a status bar in another process (WM_GETTEXT does not
// give it); empty when it cannot be read.
std::wstring StatusBarText(HWND bar);
// A control below Top by its component name (the layer's TervastName mark);
// nullptr when there is none.
HWND FindControl(HWND top, const std::wstring& name);
// The same, raising when missing.
HWND Control(HWND top, const std::wstring& name);
std::wstring ComponentName(HWND window);
bool IsChecked(HWND checkBox);
void SetChecked(HWND checkBox, bool checked);
void SetWindowTextRemote(HWND window, const std::wstring& text);
// Selects a page of a page control as a click on its tab would.
void SelectTab(HWND tabControl, int index);
// Posts WM_CLOSE.
void PostClose(HWND window);
// True while the window exists and is visible.
bool IsShown(HWND window);

// Returns once the thread of Edit (an edit control of another program) has
// taken from its queue every message posted to that thread before the call,
// so that a test can tell that an input it posted earlier was handled (or
// dropped) and has had its effect. Posted messages leave a thread's queue in
// the order they were posted, so a change of Edit's text limit posted now
// reads back only after all of them. A sent message would prove nothing: a
// thread takes sent messages before any posted one, wherever it looks at its
// queue. Raises when the thread does not get there in time (it is busy, or
// in a loop of its own that leaves such messages waiting).
void WaitForPostedMessages(HWND edit, std::chrono::milliseconds timeout = kDefaultTimeout);

// Polls Condition every few milliseconds; false when the limit ran out.
template <class F>
bool WaitUntil(F condition, std::chrono::milliseconds timeout = kDefaultTimeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        Sleep(15);
    }
}

// Path in double quotes, as one argument of a command line.
inline std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

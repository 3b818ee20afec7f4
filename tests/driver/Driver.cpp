/*
 * Implements the GUI test driver: it starts a program with retries on start errors that pass,
 * finds that program's top-level windows, message boxes and named controls, and reads or changes
 * controls in the other process. Window searches run EnumWindows or EnumChildWindows with a
 * callback that gets its state struct through the LPARAM. Text reads and WM_SETTEXT use
 * SendMessageTimeoutW with SMTO_ABORTIFHUNG and a 5 s limit, so a hung target gives an empty
 * result instead of blocking the test. The waits are built on WaitUntil and raise TDriverError
 * when their limit runs out.
 */
#include "Driver.h"

#include <commctrl.h>

#include "FileSystem.h"

namespace {

// State for CollectTop: the process to match, whether hidden windows are skipped, and the matches
// in EnumWindows order.
struct FindState {
    DWORD ProcessId;
    bool VisibleOnly;
    std::vector<HWND> Found;
};

// Always returns TRUE so that EnumWindows visits every top-level window, not just up to the first
// match.
BOOL CALLBACK CollectTop(HWND window, LPARAM param) {
    auto* state = reinterpret_cast<FindState*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == state->ProcessId && (!state->VisibleOnly || IsWindowVisible(window))) state->Found.push_back(window);
    return TRUE;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[256] = L"";
    // Names longer than 255 characters are cut, because the buffer holds 256 including the
    // terminator.
    GetClassNameW(window, name, 256);
    return name;
}

struct ChildSearch {
    std::wstring Name;
    HWND Found = nullptr;
};

// Returns FALSE at the first match to stop EnumChildWindows. That enumeration also reaches
// grandchildren, so the first match in that order among all descendants wins.
BOOL CALLBACK FindNamed(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<ChildSearch*>(param);
    if (ComponentName(window) == search->Name) {
        search->Found = window;
        return FALSE;
    }
    return TRUE;
}

// Failures that pass by themselves: Wine under load has failed with
// ERROR_INTERNAL_ERROR where the next try started the same program, and a
// program that another one holds open (a scanner, the indexer) starts once
// it lets go.
bool IsTransientStartError(DWORD error) {
    switch (error) {
        case ERROR_INTERNAL_ERROR:
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
        case ERROR_NO_SYSTEM_RESOURCES:
        case ERROR_COMMITMENT_LIMIT:
        case ERROR_SHARING_VIOLATION:
            return true;
        default:
            return false;
    }
}

// With the pause below, five tries make four pauses of 250, 500, 750 and 1000 ms, 2.5 s in all.
constexpr int kStartTries = 5;
constexpr DWORD kStartPauseMs = 250;  // times the tries so far

}  // namespace

TProcess::TProcess(const std::wstring& exe, const std::wstring& arguments, const std::wstring& workDir) {
    // The exe is quoted so that a path with spaces stays one token. The arguments go after it
    // unchanged.
    std::wstring line = L"\"" + exe + L"\"";
    if (!arguments.empty()) line += L" " + arguments;
    std::wstring dir = workDir;
    if (dir.empty()) {
        // With no folder given, the exe's own folder is used: for C:\t\a.exe it is C:\t. A bare
        // name with no slash leaves dir empty, and the child then takes this process's current
        // folder.
        size_t slash = exe.find_last_of(L"\\/");
        if (slash != std::wstring::npos) dir = exe.substr(0, slash);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    DWORD error = 0;
    for (int tries = 1;; ++tries) {
        // CreateProcessW may write into the command line, so it gets the writable buffer of line
        // rather than c_str().
        if (CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           dir.empty() ? nullptr : dir.c_str(), &startup, &FInfo))
            return;
        error = GetLastError();
        // A lasting error raises on the first try. A passing one raises only on the fifth. The
        // message gives the count of tries, which the tests look for.
        if (!IsTransientStartError(error) || tries == kStartTries) {
            throw TDriverError("cannot start " + ToUtf8(exe) + ": error " + std::to_string(error) + " (" +
                               ToUtf8(SysErrorMessage(static_cast<int>(error))) + ") after " +
                               std::to_string(tries) + (tries == 1 ? " try" : " tries"));
        }
        // The pause grows with each failed try, so a holder that takes longer to let go still gets
        // a chance.
        Sleep(kStartPauseMs * tries);
    }
}

TProcess::~TProcess() {
    // A process that is still running is ended by force before its handles are closed, so a
    // failing test leaves no program behind.
    if (Running()) Kill();
    CloseHandle(FInfo.hThread);
    CloseHandle(FInfo.hProcess);
}

bool TProcess::Running() const { return WaitForSingleObject(FInfo.hProcess, 0) == WAIT_TIMEOUT; }

DWORD TProcess::WaitExit(std::chrono::milliseconds timeout) {
    // Both a timeout and a failed wait raise. The exit code is read only once the process has
    // really ended.
    if (WaitForSingleObject(FInfo.hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
        throw TDriverError("the process did not end in time");
    DWORD code = 0;
    GetExitCodeProcess(FInfo.hProcess, &code);
    return code;
}

void TProcess::Kill() {
    // Exit code 99 marks a forced end. The bounded wait lets the process finish going away before
    // the caller goes on.
    TerminateProcess(FInfo.hProcess, 99);
    WaitForSingleObject(FInfo.hProcess, 5000);
}

std::vector<HWND> TopWindows(DWORD processId, bool visibleOnly) {
    FindState state{processId, visibleOnly, {}};
    EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&state));
    return state.Found;
}

HWND FindTopWindow(DWORD processId, const std::wstring& title, const wchar_t* className) {
    for (HWND window : TopWindows(processId)) {
        if (WindowText(window) != title) continue;
        if (className && ClassOf(window) != className) continue;
        return window;
    }
    return nullptr;
}

HWND WaitForWindow(const TProcess& process, const std::wstring& title, const wchar_t* className,
                   std::chrono::milliseconds timeout) {
    HWND found = nullptr;
    bool ended = false;
    WaitUntil(
        [&] {
            // A found window is checked before the process's end, so a window seen just before the
            // exit still counts.
            found = FindTopWindow(process.Id(), title, className);
            if (!found && !process.Running()) ended = true;
            return found != nullptr || ended;
        },
        timeout);
    if (found) return found;
    std::string what = "window \"" + ToUtf8(title) + "\"";
    if (ended) throw TDriverError("the process ended without showing the " + what);
    std::string shown;
    // On a timeout, the titles of the visible windows that are there are put in the error, to show
    // what the program showed instead.
    for (HWND window : TopWindows(process.Id())) shown += " \"" + ToUtf8(WindowText(window)) + "\"";
    throw TDriverError("no " + what + " in time; shown:" + shown);
}

HWND WaitForMessageBox(const TProcess& process, const std::wstring& caption, std::chrono::milliseconds timeout) {
    return WaitForWindow(process, caption, kMessageBoxClass, timeout);
}

HWND FindAnyMessageBox(DWORD processId) {
    for (HWND window : TopWindows(processId))
        if (ClassOf(window) == kMessageBoxClass) return window;
    return nullptr;
}

std::wstring MessageBoxText(HWND box) {
    // The text is the static control 0xFFFF; read it with WM_GETTEXT.
    HWND text = GetDlgItem(box, 0xFFFF);
    return text ? WindowText(text) : std::wstring();
}

// The click is posted, not sent, so the driver does not block while the box's thread handles the
// click and closes.
void PressButton(HWND box, int id) {
    HWND button = GetDlgItem(box, id);
    if (!button) throw TDriverError("the box has no button " + std::to_string(id));
    PostMessageW(button, BM_CLICK, 0, 0);
}

void CloseBox(HWND box, int id, std::chrono::milliseconds timeout) {
    // The text is read before the press, because once the box is gone nothing is left to name in
    // the error.
    std::string text = ToUtf8(MessageBoxText(box));
    PressButton(box, id);
    if (!WaitUntil([box] { return !IsWindow(box); }, timeout))
        throw TDriverError("the box \"" + text + "\" did not close after its button " + std::to_string(id));
}

// SB_GETTEXTW writes into a buffer that must live in the status bar's process.
std::wstring StatusBarText(HWND bar) {
    DWORD processId = 0;
    GetWindowThreadProcessId(bar, &processId);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (!process) return {};
    // Room for 1024 wide characters. The length check below allows at most 1023, leaving one for
    // the terminator.
    constexpr SIZE_T size = 1024 * sizeof(wchar_t);
    void* remote = VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    std::wstring text;
    DWORD_PTR result = 0;
    if (remote &&
        SendMessageTimeoutW(bar, SB_GETTEXTLENGTHW, 0, 0, SMTO_ABORTIFHUNG, 5000, &result) && LOWORD(result) < 1024 &&
        SendMessageTimeoutW(bar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(remote), SMTO_ABORTIFHUNG, 5000, &result)) {
        // The length comes from the low word of SB_GETTEXTW's result, so only the characters are
        // copied back, without the terminator.
        text.resize(LOWORD(result));
        ReadProcessMemory(process, remote, text.data(), text.size() * sizeof(wchar_t), nullptr);
    }
    // The remote buffer is freed on every path where it was allocated, even when a message failed.
    if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return text;
}

std::wstring WindowText(HWND window) {
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return {};
    // One more character than the length, for the terminator that WM_GETTEXT writes.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                        5000, &got);
    // Cuts the string to the characters copied. When WM_GETTEXT fails, got stays 0 and the text is
    // empty.
    text.resize(got);
    return text;
}

std::wstring ComponentName(HWND window) {
    // The property holds a global atom whose name is the component name. No property gives atom 0
    // and an empty name.
    auto atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(GetPropW(window, L"TervastName")));
    if (!atom) return {};
    wchar_t name[256] = L"";
    UINT got = GlobalGetAtomNameW(atom, name, 256);
    return std::wstring(name, got);
}

HWND FindControl(HWND top, const std::wstring& name) {
    ChildSearch search{name, nullptr};
    EnumChildWindows(top, FindNamed, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

HWND Control(HWND top, const std::wstring& name) {
    HWND found = FindControl(top, name);
    if (!found) throw TDriverError("no control " + ToUtf8(name));
    return found;
}

// States other than BST_CHECKED, such as indeterminate, read as false.
bool IsChecked(HWND checkBox) { return SendMessageW(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void SetChecked(HWND checkBox, bool checked) {
    SendMessageW(checkBox, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void SetWindowTextRemote(HWND window, const std::wstring& text) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 5000,
                        &result);
}

void SelectTab(HWND tabControl, int index) {
    // Changing the focus of a tab control without TCS_BUTTONS selects the
    // tab and notifies the parent, as a click does.
    SendMessageW(tabControl, TCM_SETCURFOCUS, static_cast<WPARAM>(index), 0);
}

void PostClose(HWND window) { PostMessageW(window, WM_CLOSE, 0, 0); }

bool IsShown(HWND window) { return IsWindow(window) && IsWindowVisible(window); }

void WaitForPostedMessages(HWND edit, std::chrono::milliseconds timeout) {
    DWORD_PTR limit = 0;
    if (!SendMessageTimeoutW(edit, EM_GETLIMITTEXT, 0, 0, SMTO_ABORTIFHUNG, 5000, &limit))
        throw TDriverError("the edit control does not answer");
    // Any value other than the present one; the limit is never reached by a test.
    const DWORD_PTR marker = limit == 0x7FFFFFFE ? limit - 1 : limit + 1;
    // Example: a limit of 30000 gives the marker 30001. The limit is posted so that it queues
    // behind the earlier posted input, and it is read back through sent messages.
    PostMessageW(edit, EM_SETLIMITTEXT, marker, 0);
    bool handled = WaitUntil(
        [&] {
            DWORD_PTR now = 0;
            return SendMessageTimeoutW(edit, EM_GETLIMITTEXT, 0, 0, SMTO_ABORTIFHUNG, 5000, &now) && now == marker;
        },
        timeout);
    if (!handled) throw TDriverError("the program did not take the messages posted to it in time");
}

#include "ShowWatch.h"

#include "Driver.h"

namespace {

constexpr const wchar_t* kWatchClass = L"TervastShowWatch";

LRESULT CALLBACK WatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only a message from the other thread counts: ours never paints here.
    if (message == WM_NCPAINT && InSendMessage()) {
        if (auto* shown = reinterpret_cast<bool*>(GetWindowLongPtrW(window, GWLP_USERDATA))) *shown = true;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterWatchClass() {
    static const bool registered = [] {
        WNDCLASSW cls{};
        cls.lpfnWndProc = WatchProc;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.lpszClassName = kWatchClass;
        return RegisterClassW(&cls) != 0;
    }();
    if (!registered) throw TDriverError("cannot register the show watch's window class");
}

// Handles the messages other threads have sent to this one; nothing posted
// is taken.
void TakeSentMessages() {
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
}

}  // namespace

TShowWatch::TShowWatch(HWND watched) {
    if (IsWindowVisible(watched)) throw TDriverError("the watched window is visible already");
    RegisterWatchClass();
    FChild = CreateWindowExW(WS_EX_NOPARENTNOTIFY, kWatchClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 4, 4, watched,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!FChild) throw TDriverError("cannot put the show watch into the window, error " + std::to_string(GetLastError()));
    TakeSentMessages();
    SetWindowLongPtrW(FChild, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&FShown));
}

TShowWatch::~TShowWatch() {
    // Gone before the watched window is: its program could not end while a
    // child of ours waited to be told.
    if (FChild && IsWindow(FChild)) DestroyWindow(FChild);
}

bool TShowWatch::Shown() {
    TakeSentMessages();
    return FShown;
}

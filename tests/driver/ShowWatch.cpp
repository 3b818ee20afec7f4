#include "ShowWatch.h"

#include "Driver.h"

namespace {

constexpr const wchar_t* kWatchClass = L"TervastShowWatch";

LRESULT CALLBACK WatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Only a message from the other thread counts: ours never paints here.
    if (message == WM_NCPAINT && InSendMessage()) {
        if (auto* shows = reinterpret_cast<int*>(GetWindowLongPtrW(window, GWLP_USERDATA))) ++*shows;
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

}  // namespace

TShowWatch::TShowWatch(HWND watched) : FWatched(watched) {
    RegisterWatchClass();
    FChild = CreateWindowExW(WS_EX_NOPARENTNOTIFY, kWatchClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 4, 4, watched,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!FChild)
        throw TDriverError("cannot put the show watch into the window, error " + std::to_string(GetLastError()));
    SetWindowLongPtrW(FChild, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&FShows));
    Restart();
}

TShowWatch::~TShowWatch() {
    // Gone before the watched window is: its program could not end while a
    // child of ours waited to be told.
    if (FChild && IsWindow(FChild)) DestroyWindow(FChild);
}

// The watched thread answers a sent message only where it looks at its
// queue, so once the answer is back, a ShowWindow call it was in has ended
// and sent what it sends. Waiting for the answer, this thread handles the
// messages sent to it; the look at the queue takes those that came later.
void TShowWatch::TakeWhatWasSent() {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(FWatched, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result))
        throw TDriverError("the watched window does not answer");
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
}

void TShowWatch::Restart() {
    TakeWhatWasSent();
    FShows = 0;
}

bool TShowWatch::Shown() {
    TakeWhatWasSent();
    return FShows > 0;
}

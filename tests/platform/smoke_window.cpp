// Shows a small window with Japanese text until it is closed.
#include <windows.h>

namespace {
// Posting the quit message on destroy ends the message loop in wWinMain once the window is closed.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSW cls{};
    cls.lpfnWndProc = WindowProc;
    cls.hInstance = instance;
    // The brush handle is the system color index plus one, as window classes take it.
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.lpszClassName = L"SmokeWindow";
    RegisterClassW(&cls);
    HWND window = CreateWindowExW(0, L"SmokeWindow", L"メッセージ", WS_OVERLAPPEDWINDOW,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 320, 140, nullptr, nullptr, instance, nullptr);
    // A height of -16 asks for a character height of 16 pixels. The Shift-JIS charset and font are
    // chosen for the Japanese label.
    HFONT font = CreateFontW(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, L"ＭＳ ゴシック");
    HWND label = CreateWindowExW(0, L"STATIC", L"モジュールを更新します", WS_CHILD | WS_VISIBLE,
                                 12, 12, 280, 24, window, nullptr, instance, nullptr);
    // The TRUE argument redraws the label at once with the new font.
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    ShowWindow(window, SW_SHOW);
    MSG msg;
    // The loop ends when GetMessageW returns 0 for WM_QUIT or -1 on an error.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The font is deleted only after the loop, once the label that used it has been destroyed with
    // its window.
    DeleteObject(font);
    return 0;
}

// A real window under Wine and Xvfb: created, shown, and read back.
#include <windows.h>
#include <gtest/gtest.h>
#include <string>

namespace {

// The text is read with a sent WM_GETTEXT into a fixed 256-character buffer, so anything longer is
// cut.
std::wstring TextOf(HWND window) {
    wchar_t buffer[256] = {};
    SendMessageW(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(buffer));
    return buffer;
}

// Handles every message that is waiting without blocking, so that the show and paint are done
// before the checks.
void PumpMessages() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

TEST(WindowSmoke, ShowsWindowWithJapaneseTextAndReadsItBack) {
    HWND window = CreateWindowExW(0, L"STATIC", L"自動バージョンアップ", WS_OVERLAPPEDWINDOW,
                                  100, 100, 300, 120, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    HWND label = CreateWindowExW(0, L"STATIC", L"モジュールを更新します", WS_CHILD | WS_VISIBLE,
                                 10, 10, 250, 20, window, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(label, nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    // Without pumping, the messages from ShowWindow and UpdateWindow could still wait in the queue
    // when the window is checked.
    PumpMessages();

    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(FindWindowW(nullptr, L"自動バージョンアップ"), window);
    EXPECT_EQ(TextOf(label), L"モジュールを更新します");
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(label, &rect));
    // The width must come back as the 250 pixels it was created with.
    EXPECT_EQ(rect.right - rect.left, 250);

    DestroyWindow(window);
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace

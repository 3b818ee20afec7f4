#include "PaintPump.h"

#include <windows.h>

void PumpPaintMessages(const std::function<void(const MSG&)>& OnKey) {
    MSG msg;
    // A window whose paint handler leaves it invalid would keep us here forever.
    for (int i = 0; i < 64 && PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i) DispatchMessageW(&msg);
    while (PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
        if (OnKey) OnKey(msg);
    }
    while (PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    while (PeekMessageW(&msg, nullptr, WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK, PM_REMOVE)) {
        // Moving the window by its caption is harmless; a press on the caption's
        // buttons (close above all) or the system menu is dropped like other input.
        bool caption = msg.wParam == HTCAPTION &&
                       (msg.message == WM_NCMOUSEMOVE || msg.message == WM_NCLBUTTONDOWN || msg.message == WM_NCLBUTTONUP);
        if (caption || msg.message == WM_NCMOUSEMOVE) DispatchMessageW(&msg);
    }
}

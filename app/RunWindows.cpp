#include "RunWindows.h"

#include <windows.h>

#include "PaintPump.h"
#include "Unit1.h"
#include "messageFrm.h"

TRunWindows::TRunWindows(TfrmAutoUpdateKorvane& Main, TfrmMessage& Message) : FMain(Main), FMessage(Message) {}

TRunWindows::~TRunWindows() { FMessage.OnClose = nullptr; }

void TRunWindows::SetStatus(const std::wstring& Text) { FMain.StatusBar1->SetSimpleText(Text); }

void TRunWindows::ShowWaitMessage(const std::wstring& Line1, const std::wstring& Line2, const std::wstring& Line3) {
    FMessage.lblMessage1->SetCaption(Line1);
    FMessage.lblMessage2->SetCaption(Line2);
    FMessage.lblMessage3->SetCaption(Line3);
    FMessage.Show();
    FMessage.Update();
    FGiveUp = false;
    FMessage.OnClose = [this](TObject*) { FGiveUp = true; };
}

void TRunWindows::HideWaitMessage() {
    FMessage.OnClose = nullptr;
    FMessage.Close();
}

// Both windows stay painted and movable; input for their client areas is
// dropped but for the keys that give the wait up.
bool TRunWindows::Pause(unsigned Milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + Milliseconds;
    for (;;) {
        PumpPaintMessages([this](const MSG& msg) {
            if ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) ||
                (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F4)) {
                FGiveUp = true;
            }
        });
        MSG msg;
        while (PeekMessageW(&msg, FMessage.Handle(), WM_CLOSE, WM_CLOSE, PM_REMOVE)) DispatchMessageW(&msg);
        if (FGiveUp) return false;
        ShowAgainIfHidden();
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    }
}

// Windows hides the message window while its owner is minimised and shows it
// again with it; hidden any other way while its owner can be seen, it is
// shown again here.
void TRunWindows::ShowAgainIfHidden() {
    if (FMessage.Visible()) return;
    HWND owner = FMessage.Owner();
    if (owner && (!IsWindowVisible(owner) || IsIconic(owner))) return;
    ShowWindow(FMessage.Handle(), SW_SHOWNA);
}

// The screen of an update run: the main window's status bar and the message
// window.
#pragma once

#include "RunScreen.h"

class TfrmAutoUpdateKorvane;
class TfrmMessage;

// The user gives the wait up with Escape, Alt+F4, or a close request that
// reaches the message window.
class TRunWindows final : public TRunScreen {
public:
    TRunWindows(TfrmAutoUpdateKorvane& Main, TfrmMessage& Message);
    ~TRunWindows();
    TRunWindows(const TRunWindows&) = delete;
    TRunWindows& operator=(const TRunWindows&) = delete;

    void SetStatus(const std::wstring& Text) override;
    void ShowWaitMessage(const std::wstring& Line1, const std::wstring& Line2, const std::wstring& Line3) override;
    void HideWaitMessage() override;
    bool Pause(unsigned Milliseconds) override;

private:
    void ShowAgainIfHidden();

    TfrmAutoUpdateKorvane& FMain;
    TfrmMessage& FMessage;
    bool FGiveUp = false;
};

// What the steps of an update run use of the screen: the status text, the
// message that asks the user to close the target, and the pause between two
// attempts of the wait. The start button gives them the tool's two windows
// (RunWindows.h).
#pragma once

#include <string>

class TRunScreen {
public:
    // Replaces the main window's status text.
    virtual void SetStatus(const std::wstring& Text) = 0;
    // Shows the message window with its three lines, painted before this
    // returns.
    virtual void ShowWaitMessage(const std::wstring& Line1, const std::wstring& Line2, const std::wstring& Line3) = 0;
    // Hides the message window again. Never raises: it runs on every way out
    // of the wait.
    virtual void HideWaitMessage() = 0;
    // Lets about Milliseconds pass while the windows stay painted and
    // movable; false when the user gave the wait up meanwhile.
    virtual bool Pause(unsigned Milliseconds) = 0;

protected:
    ~TRunScreen() = default;
};

// Whether a hidden window of another program was shown while it was
// watched, even if it was hidden again at once. A small child window of ours
// sits inside the watched one; the window system sends it WM_NCPAINT from
// the watched window's thread each time that window turns visible, before
// anything is painted, and the message waits in our queue until we look.
#pragma once

#include <windows.h>

class TShowWatch {
public:
    // Watched must be hidden; raises TDriverError otherwise.
    explicit TShowWatch(HWND watched);
    ~TShowWatch();
    TShowWatch(const TShowWatch&) = delete;
    TShowWatch& operator=(const TShowWatch&) = delete;

    // True when the window was shown since the watch began. Takes what the
    // watched window's thread has sent so far: call it once that thread has
    // moved past the point in question (as a status it shows afterwards says).
    bool Shown();

private:
    HWND FChild = nullptr;
    bool FShown = false;
};

// Whether a window of another program turned visible while it was watched,
// even if it was hidden again at once. A small child window of ours sits
// inside the watched one; the window system sends it WM_NCPAINT from the
// watched window's thread each time that window turns visible, before
// anything is painted, and the message waits in our queue until we look.
// The watch goes into the window while it is shown and stays quiet then:
// put into a hidden window, it could miss a show that came while it was
// being put there.
#pragma once

#include <windows.h>

class TShowWatch {
public:
    explicit TShowWatch(HWND watched);
    ~TShowWatch();
    TShowWatch(const TShowWatch&) = delete;
    TShowWatch& operator=(const TShowWatch&) = delete;

    // Forgets what was seen so far. Call it while the window is steadily
    // shown, before the test hides it.
    void Restart();
    // True when the window turned visible since the last Restart. First lets
    // the watched window's thread come back to its queue, so that a show it
    // is making now is counted; a show it makes while it handles a message
    // would need a later call.
    bool Shown();

private:
    void TakeWhatWasSent();

    HWND FWatched;
    HWND FChild = nullptr;
    int FShows = 0;
};

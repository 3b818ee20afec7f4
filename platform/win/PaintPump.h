// Keeps a busy window thread presentable: lets its windows repaint and be
// dragged by the caption, while dropping keyboard and mouse input meant for
// the client areas, so no click handler can run in the middle of the work
// (nor right after it, from a click queued meanwhile).
#pragma once

#include <windows.h>

#include <functional>

// Each dropped keyboard message is shown to OnKey first, so that a caller
// can still react to a key such as Escape.
void PumpPaintMessages(const std::function<void(const MSG&)>& OnKey = {});

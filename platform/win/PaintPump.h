// Keeps a busy window thread presentable: lets its windows repaint and be
// dragged by the caption, while dropping keyboard and mouse input meant for
// the client areas, so no click handler can run in the middle of the work
// (nor right after it, from a click queued meanwhile).
#pragma once

void PumpPaintMessages();

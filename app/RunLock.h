// One update run at a time in the tool's folder, whichever instance of the
// tool starts it: a named mutex derived from the folder, compared as
// Windows compares paths, so that every spelling of the folder finds it.
#pragma once

#include <string>

#include "Handles.h"

class TRunLock {
public:
    // Raises Exception naming the folder when a run is under way there.
    explicit TRunLock(const std::wstring& Folder);
    TRunLock(const TRunLock&) = delete;
    TRunLock& operator=(const TRunLock&) = delete;

    // A completed run keeps the lock until the process ends: the new target
    // runs by then, and another run must not wait on it and undo it.
    void HoldUntilExit() { FMutex.Release(); }

private:
    TKernelHandle FMutex;
};

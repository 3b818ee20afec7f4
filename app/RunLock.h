// One update run at a time in the tool's folder, whichever instance of the
// tool starts it and however it spells the folder: a lock file in the folder
// itself, held open without sharing and deleted when it is closed. A drive
// letter, a UNC path or a link onto the folder opens that same file, and
// taking it needs write access to the folder, as a run does anyway.
#pragma once

#include <string>

#include "Handles.h"

class TRunLock {
public:
    // Raises Exception naming the folder when a run is under way there, and
    // one naming the lock file with the system's reason when it cannot be
    // taken for any other reason.
    explicit TRunLock(const std::wstring& Folder);
    TRunLock(const TRunLock&) = delete;
    TRunLock& operator=(const TRunLock&) = delete;

    // The lock file, in the folder as given: no release may write it.
    const std::wstring& FileName() const { return FFileName; }

    // A completed run keeps the lock until the process ends: the new target
    // runs by then, and another run must not wait on it and undo it. The
    // system closes the file then, and so deletes it.
    void HoldUntilExit() { FFile.Release(); }

private:
    std::wstring FFileName;
    TKernelHandle FFile;
};

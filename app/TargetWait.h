// The wait for the target to close: its executable can be deleted only once
// no process runs it.
#pragma once

#include <functional>
#include <string>

// Called between two attempts with the pause to take; returns false when
// the user gave up the wait.
using TWaitPause = std::function<bool(unsigned Milliseconds)>;

// Deletes Executable as soon as Windows lets it. Raises Exception when the
// file can never be deleted (read-only, no right to delete) or when Pause
// reports that the user gave up; the file is untouched then.
void DeleteWhenReleased(const std::wstring& Executable, const TWaitPause& Pause);

// What the update run makes sure of before it closes the target: that the
// target can be replaced by unpacking into the tool's folder at all, and
// that the downloaded release would unpack whole, bring a new executable and
// leave the run's own files alone.
#pragma once

#include <string>
#include <vector>

#include "ZipSJIS.h"

class THeldRelease;

// The target's path relative to Folder, with '\' separators. Raises
// Exception naming both when the target lies outside Folder: unpacking
// there could never replace it.
std::wstring TargetPathInFolder(const std::wstring& Target, const std::wstring& Folder);

// Files of the run that no release may write, nor anything below them (full
// paths; those outside the tool's folder are out of a release's reach).
struct TRunFiles {
    std::wstring ToolExecutable;  // the running tool
    std::wstring BackupArchive;   // this run's backup, wherever it lies
    std::wstring BackupFolder;    // the folder whose generations are kept
    std::wstring RunLock;         // the lock file that keeps other runs out
};

// Reads the whole held archive (every entry's data, sizes and CRC-32, names,
// duplicates, overlaps) as unpacking it into Folder would, and checks that
// it writes Executable, a path relative to Folder, and none of the run's
// files nor the archive itself, compared as Windows compares file names;
// and that nothing in Folder stands in the way of a file it writes (a folder
// or a read-only file in its place, a file where its folder goes).
// Returns every file it would write, with its size, in the order it writes
// them. Raises Exception naming the archive and what is wrong; nothing is
// written.
std::vector<TZipOutputFile> CheckRelease(THeldRelease& Release, const std::wstring& Folder,
                                         const std::wstring& Executable, const TRunFiles& RunFiles);

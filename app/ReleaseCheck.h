// What the update run makes sure of before it closes the target: that the
// target can be replaced by unpacking into the tool's folder at all, and
// that the downloaded release would unpack whole, bring a new executable and
// leave the run's own files alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ZipOutputs.h"

class THeldRelease;

// The target's path relative to Folder, with '\' separators. Raises
// Exception naming both when the target lies outside Folder: unpacking
// there could never replace it.
std::wstring TargetPathInFolder(const std::wstring& Target, const std::wstring& Folder);

// Files of the run that no release may write, nor anything below them (full
// paths; those outside the tool's folder are out of a release's reach).
struct TRunFiles {
    std::wstring ToolExecutable;  // the running tool
    std::wstring BackupArchive;   // this run's backup, beside the target when the folder name is empty
    std::wstring BackupFolder;    // the folder whose generations are kept
    std::wstring RunLock;         // the lock file that keeps other runs out
    // Where the backup works: left there by a release, they would stop
    // every later run.
    std::wstring BackupCopyFolder;
    std::wstring BackupTemporaryArchive;
    // The tool's own name for a download (DownloadName.h), whatever this
    // run's download is called.
    std::wstring OwnDownload;
};

// What the checked release writes, as the later steps need it.
struct TCheckedRelease {
    // The size of every file the unpacking writes.
    std::vector<uint64_t> Sizes;
    // The executable, deleted before the unpacking starts.
    uint64_t Freed = 0;
    // The first few files besides the executable, in that order, and how
    // many there are.
    std::vector<std::wstring> OtherFiles;
    size_t OtherFileCount = 0;
    // What stood where the release writes at the check, which the unpacking
    // asks no more: kept without the tree of what it writes.
    TUnpackPlan Plan;
};

// Reads the whole held archive (every entry's data, sizes and CRC-32, names,
// duplicates, overlaps) as unpacking it into Folder would, and checks that
// it writes Executable, a path relative to Folder, and none of the run's
// files nor the archive itself, compared as Windows compares file names;
// and that nothing in Folder stands in the way of what it writes (a folder
// or a read-only file where a file goes, a file where a folder goes). Raises
// Exception naming the release by its address and what is wrong; nothing is
// written.
TCheckedRelease CheckRelease(THeldRelease& Release, const std::wstring& Folder, const std::wstring& Executable,
                             const TRunFiles& RunFiles);

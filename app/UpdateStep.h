// The step that replaces the installed target: wait until it is closed,
// unpack the release over the tool's folder, start the target again.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "RunScreen.h"
#include "UnpackPlan.h"

class THeldRelease;

inline constexpr const wchar_t* UpdatedApplicationTitle = L"アップデートされたアプリ";

// What one replacement works on.
struct TReplacement {
    std::wstring Target;  // the target's executable
    std::wstring Folder;  // where the release is unpacked: the tool's folder
    // The backup made at the start of this run, from which the target's
    // executable is written again and started when the release cannot be
    // unpacked or its executable cannot start (empty: no way back).
    std::wstring BackupArchive;
    // What the release writes besides the executable, named as new in the
    // error of a new executable that cannot start: the first few, and how
    // many in all.
    std::vector<std::wstring> OtherFiles;
    size_t OtherFileCount = 0;
    // The plan of the check's walk of the release into Folder, with what
    // stood on disk (none: the unpacking asks for itself).
    const TUnpackPlan* Checked = nullptr;
};

// Starts the target's executable; raises when it cannot start.
using TStartTarget = std::function<void(const std::wstring& Executable)>;

// How the tool starts the target: LaunchApplication with no parameters, which
// brings a running updated application to the front instead.
void StartUpdatedTarget(const std::wstring& Executable);

// Unpacks the held, checked release, which it deletes once unpacked whole.
void WaitForExitAndExtract(const TReplacement& Replacement, THeldRelease& Release, TRunScreen& Screen,
                           const TStartTarget& Start);

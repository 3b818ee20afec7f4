// The step that replaces the installed target: wait until it is closed,
// unpack the release over the tool's folder, start the target again.
#pragma once

#include <string>
#include <vector>

inline constexpr const wchar_t* UpdatedApplicationTitle = L"アップデートされたアプリ";

// Archive: the downloaded release. BackupArchive: the backup made at the
// start of this run, from which the target's executable is written again
// and started when the release cannot be unpacked or its executable cannot
// start (empty: no way back).
// OtherFiles: what the release writes besides the executable, named in that
// error as what may already be new.
void WaitForExitAndExtract(const std::wstring& Archive, const std::wstring& BackupArchive,
                           const std::vector<std::wstring>& OtherFiles);

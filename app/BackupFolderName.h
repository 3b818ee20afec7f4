// The backup folder's name from the settings page: a path relative to the
// target's folder that Windows creates as it is written.
#pragma once

#include <string>

// Raises Exception naming the setting, the name and why Windows would not
// create it as written. ".." segments pass (a folder beside the target's
// may be wanted); an empty name is the target's folder itself.
void CheckBackupFolderName(const std::wstring& Name);

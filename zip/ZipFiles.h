// The two folder-level operations the update run calls.
#pragma once

#include <string>

#include "ZipSJIS.h"

// Unpacks every entry of the archive below the folder, creating subfolders
// and replacing files. An archive holding a name that leads outside the
// folder is refused whole before anything is written.
void UnZip(const std::wstring& ArchiveFileName, const std::wstring& Folder);

// Writes a new archive of every file below the folder, deflated, named
// relative to the folder with '/' separators.
void ZipDirectory(const std::wstring& ArchiveFileName, const std::wstring& Folder);

// The two folder-level operations the update run calls.
#pragma once

#include <string>
#include <vector>

#include "ZipSJIS.h"

// Unpacks every entry of the archive below the folder, creating subfolders
// and replacing files. An archive holding a name that leads outside the
// folder is refused whole before anything is written.
void UnZip(const std::wstring& ArchiveFileName, const std::wstring& Folder);

// Checks, writing nothing, that UnZip could unpack the archive whole: the
// checks UnZip makes before it writes, and every entry's data read to its
// end with its size and CRC-32 compared. EZipException naming the entry and
// the fault on the first one. Returns the paths, relative to the folder and
// with '\' separators, of the files UnZip would write, in directory order.
std::vector<std::wstring> VerifyZipFile(const std::wstring& ArchiveFileName);

// Writes a new archive of every file below the folder, deflated, named
// relative to the folder with '/' separators.
void ZipDirectory(const std::wstring& ArchiveFileName, const std::wstring& Folder);

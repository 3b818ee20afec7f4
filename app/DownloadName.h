// Where the downloaded release is saved: the tool's folder, under the last
// segment of the path of the address it came from.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FileStream.h"

// The tool's own name for the download, where the address gives no name
// that can be used. A release may not write it, like the run's lock.
inline constexpr const wchar_t* kOwnDownloadName = L"_Tervast.download";

// The last segment of the address's path: no query, no fragment. Empty for
// an address that is not http(s) or whose path ends in '/'.
std::wstring AddressFileName(const std::wstring& address);

// The full path in Folder that the download of Address is to be saved
// under: its AddressFileName, or kOwnDownloadName where that is empty, is
// not a single name Windows creates as written (the name rule, MAX_PATH),
// names a file or folder that stands there, has the form of a backup, or
// names one of RunFiles (full paths, compared as Windows compares file
// names).
std::wstring DownloadPath(const std::wstring& Address, const std::wstring& Folder,
                          const std::vector<std::wstring>& RunFiles);

// Creates the download's file at Path, DownloadPath's choice, as a new
// file, open for reading and writing, without sharing. Where something has
// come to stand there since the choice (the target runs meanwhile), the file
// is kOwnDownloadName in the same folder, which is replaced. Raises
// EFCreateError when neither can be created.
std::unique_ptr<TFileStream> CreateDownloadFile(const std::wstring& Path);

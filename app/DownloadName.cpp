#include "DownloadName.h"

#include <windows.h>

#include <algorithm>

#include "Backup.h"
#include "FileNameRules.h"
#include "FileSystem.h"
#include "SysUtilsWin.h"
#include "Url.h"

namespace {

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A name that Windows creates as it stands, as one file in the folder.
bool IsUsableName(const std::wstring& name, const std::wstring& path) {
    if (name.empty() || name == L"." || name == L"..") return false;
    if (name.find_first_of(L"/\\") != std::wstring::npos) return false;
    if (CheckRelativeName(name).Fault != TNameFault::None) return false;
    return path.size() <= kMaxFilePathLength;
}

}  // namespace

std::wstring AddressFileName(const std::wstring& address) {
    try {
        return TUri(address).Document;
    } catch (const EHttpError&) {
        return L"";
    }
}

std::wstring DownloadPath(const std::wstring& Address, const std::wstring& Folder,
                          const std::vector<std::wstring>& RunFiles) {
    const std::wstring folder = IncludeTrailingDelimiter(Folder);
    const std::wstring name = AddressFileName(Address);
    const std::wstring path = folder + name;
    const bool usable = IsUsableName(name, path) && !IsBackupArchiveName(name) && !IsFolder(path) &&
                        std::none_of(RunFiles.begin(), RunFiles.end(), [&](const std::wstring& file) {
                            return SameFileName(FullLongPathName(file), FullLongPathName(path));
                        });
    return usable ? path : folder + kOwnDownloadName;
}

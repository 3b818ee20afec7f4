#include "DownloadName.h"

#include <algorithm>

#include "Backup.h"
#include "Exceptions.h"
#include "FileNameRules.h"
#include "FileSystem.h"
#include "SysUtilsWin.h"
#include "Url.h"

namespace {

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
    // A file that stands there is not the tool's to empty: it may be the
    // application's own or the user's.
    const bool usable = IsUsableName(name, path) && !IsBackupArchiveName(name) &&
                        StandingAt(path).Kind == TStanding::Nothing &&
                        std::none_of(RunFiles.begin(), RunFiles.end(), [&](const std::wstring& file) {
                            return SameFileName(FullLongPathName(file), FullLongPathName(path));
                        });
    return usable ? path : folder + kOwnDownloadName;
}

std::unique_ptr<TFileStream> CreateDownloadFile(const std::wstring& Path) {
    const std::wstring own = ExtractFilePath(Path) + kOwnDownloadName;
    if (!SameFileName(ExtractFileName(Path), kOwnDownloadName)) {
        try {
            // Never over what another program has put there since the choice.
            if (auto file = TFileStream::CreateNew(Path)) return file;
        } catch (const EFCreateError&) {
            // A folder made there meanwhile refuses the creation otherwise.
            if (StandingAt(Path).Kind == TStanding::Nothing) throw;
        }
    }
    return std::make_unique<TFileStream>(own, TFileMode::fmCreate);
}

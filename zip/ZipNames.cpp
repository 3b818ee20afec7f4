#include "ZipNames.h"

#include "Exceptions.h"
#include "FileNameRules.h"
#include "ZipMessages.h"

namespace {

bool IsDriveOrDelim(wchar_t c) {
#ifdef _WIN32
    if (c == L':') return true;
#endif
    return IsPathDelim(c);
}

size_t LastDelimOrDrive(const std::wstring& path) {
    for (size_t i = path.size(); i-- > 0;)
        if (IsDriveOrDelim(path[i])) return i;
    return std::wstring::npos;
}

}  // namespace

uint32_t DateTimeToDos(const TDateTimeParts& t) {
    if (t.Year < 1980 || t.Year > 2107) return 0;
    uint32_t time = uint32_t(t.Second / 2) | (uint32_t(t.Minute) << 5) | (uint32_t(t.Hour) << 11);
    uint32_t date = uint32_t(t.Day) | (uint32_t(t.Month) << 5) | (uint32_t(t.Year - 1980) << 9);
    return time | (date << 16);
}

void CheckEntryName(const std::wstring& path, const std::wstring& entryName) {
    const TNameCheck check = CheckRelativeName(path);
    switch (check.Fault) {
        case TNameFault::None: return;
        case TNameFault::Outside: throw EZipException(FormatText(zip_msg::UnsafeEntryName, {entryName}));
        case TNameFault::ForbiddenCharacter: throw EArgumentException(rtl_msg::InvalidPathChars);
        case TNameFault::DeviceName: throw EZipException(FormatText(zip_msg::DeviceName, {entryName, check.Segment}));
        case TNameFault::TrailingDotOrSpace:
            throw EZipException(FormatText(zip_msg::TrailingDotOrSpace, {entryName, check.Segment}));
        case TNameFault::ShortNameAlias:
            throw EZipException(FormatText(zip_msg::ShortNameAlias, {entryName, check.Segment}));
    }
}

bool HasInvalidPathChars(const std::wstring& path) {
    for (wchar_t c : path)
        if (c < 32 || c == L'"' || c == L'<' || c == L'>' || c == L'|') return true;
    return false;
}

std::wstring MapEntrySeparators(const std::wstring& entryName, wchar_t separator) {
    std::wstring name = entryName;
    for (auto& c : name)
        if (c == L'/' || c == L'\\') c = separator;
    return name;
}

std::wstring EntryOutputPath(const std::wstring& path, const std::wstring& entryName, bool createSubdirs) {
    std::wstring name = MapEntrySeparators(entryName, kPathDelim);
    if (!createSubdirs) name = FileNamePart(name);
    if (path.empty()) return name;
    if (name.empty()) return path;
    if (HasInvalidPathChars(path) || HasInvalidPathChars(name)) throw EArgumentException(rtl_msg::InvalidPathChars);
    return IsDriveOrDelim(path.back()) ? path + name : path + kPathDelim + name;
}

std::wstring ExtractFileDir(const std::wstring& path) {
    size_t i = LastDelimOrDrive(path);
    if (i == std::wstring::npos) return {};
    // Keep the delimiter of a root ("C:\", "/") so that the folder stays the root.
    if (i == 0 || (i > 0 && IsDriveOrDelim(path[i - 1])) || !IsPathDelim(path[i])) return path.substr(0, i + 1);
    return path.substr(0, i);
}

std::wstring FileNamePart(const std::wstring& path) {
    size_t i = LastDelimOrDrive(path);
    return i == std::wstring::npos ? path : path.substr(i + 1);
}

std::wstring IncludeTrailingDelimiter(const std::wstring& folder) {
    if (!folder.empty() && IsPathDelim(folder.back())) return folder;
    return folder + kPathDelim;
}

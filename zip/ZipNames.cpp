#include "ZipNames.h"

#include "Exceptions.h"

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

// A segment of dots and spaces only, with two dots or more, climbs out:
// Windows drops trailing dots and spaces, so ".. " and "..." act as "..".
bool IsParentSegment(const std::wstring& segment) {
    int dots = 0;
    for (wchar_t c : segment) {
        if (c == L'.') ++dots;
        else if (c != L' ') return false;
    }
    return dots >= 2;
}

}  // namespace

uint32_t DateTimeToDos(const TDateTimeParts& t) {
    if (t.Year < 1980 || t.Year > 2107) return 0;
    uint32_t time = uint32_t(t.Second / 2) | (uint32_t(t.Minute) << 5) | (uint32_t(t.Hour) << 11);
    uint32_t date = uint32_t(t.Day) | (uint32_t(t.Month) << 5) | (uint32_t(t.Year - 1980) << 9);
    return time | (date << 16);
}

bool IsSafeEntryName(const std::wstring& name) {
    if (name.empty()) return true;
    if (name[0] == L'/' || name[0] == L'\\') return false;
    std::wstring segment;
    for (size_t i = 0; i <= name.size(); ++i) {
        wchar_t c = i < name.size() ? name[i] : L'/';
        if (c == L':') return false;
        if (c == L'/' || c == L'\\') {
            if (IsParentSegment(segment)) return false;
            segment.clear();
        } else {
            segment += c;
        }
    }
    return true;
}

bool NamesAFile(const std::wstring& name) {
    if (name.empty() || name.back() == L'/' || name.back() == L'\\') return true;
    const size_t start = name.find_last_of(L"/\\") + 1;  // npos + 1 is 0
    return name.find_first_not_of(L". ", start) != std::wstring::npos;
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

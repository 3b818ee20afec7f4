/*
 * Turns archive entry names into paths below an unpacking folder, checks them against the Windows
 * naming rules of FileNameRules.h, and packs a date and time into the MS-DOS form. EntryPath
 * tidies an entry's segments, and EntryOutputPath joins the result to the target folder.
 * ExtractFileDir and FileNamePart split a path at the last delimiter or drive colon, which
 * LastDelimOrDrive finds. CheckEntryName turns each fault reported by CheckRelativeName into an
 * exception that names the entry.
 */
#include "ZipNames.h"

#include <algorithm>
#include <vector>

#include "Exceptions.h"
#include "FileNameRules.h"
#include "ZipMessages.h"

namespace {

// On Windows a drive colon ends the folder part just as a delimiter does, so "C:a" splits into
// "C:" and "a".
bool IsDriveOrDelim(wchar_t c) {
#ifdef _WIN32
    if (c == L':') return true;
#endif
    return IsPathDelim(c);
}

// The loop scans from the end. The unsigned i-- > 0 test stops after index 0 without wrapping
// around. The result is npos when the path has neither a delimiter nor a colon.
size_t LastDelimOrDrive(const std::wstring& path) {
    for (size_t i = path.size(); i-- > 0;)
        if (IsDriveOrDelim(path[i])) return i;
    return std::wstring::npos;
}

}  // namespace

uint32_t DateTimeToDos(const TDateTimeParts& t) {
    // The DOS year field has 7 bits and counts from 1980, which gives the range 1980..2107. A
    // result of 0 marks a time that the field cannot hold.
    if (t.Year < 1980 || t.Year > 2107) return 0;
    // Seconds are stored halved, so the time keeps 2-second steps: 13:45:31 gives 15 | 45<<5 |
    // 13<<11 = 0x6DAF.
    uint32_t time = uint32_t(t.Second / 2) | (uint32_t(t.Minute) << 5) | (uint32_t(t.Hour) << 11);
    // The day takes bits 0-4, the month bits 5-8, and the years since 1980 start at bit 9.
    uint32_t date = uint32_t(t.Day) | (uint32_t(t.Month) << 5) | (uint32_t(t.Year - 1980) << 9);
    return time | (date << 16);
}

// Only path is checked. entryName appears only in the messages.
void CheckEntryName(const std::wstring& path, const std::wstring& entryName) {
    const TNameCheck check = CheckRelativeName(path);
    const wchar_t* message = nullptr;
    switch (check.Fault) {
        case TNameFault::None: return;
        case TNameFault::Outside: throw EZipException(FormatText(zip_msg::UnsafeEntryName, {entryName}));
        // A forbidden character is refused with the generic path text, which does not name the
        // entry.
        case TNameFault::ForbiddenCharacter: throw EArgumentException(rtl_msg::InvalidPathChars);
        case TNameFault::DeviceName: message = zip_msg::DeviceName; break;
        case TNameFault::TrailingDot: message = zip_msg::TrailingDot; break;
        case TNameFault::TrailingSpace: message = zip_msg::TrailingSpace; break;
        case TNameFault::TooLong:
            throw EZipException(
                FormatText(zip_msg::NameTooLong, {entryName, check.Segment, std::to_wstring(kMaxNameLength)}));
        case TNameFault::ShortNameAlias: message = zip_msg::ShortNameAlias; break;
    }
    // Device names, trailing dots, trailing spaces and 8.3 aliases reach this line, each with the
    // same two arguments.
    throw EZipException(FormatText(message, {entryName, check.Segment}));
}

// With '\' as the separator, "a//./b" gives "a\b", "/a" gives "\a", and "./" gives "" because both
// of its segments are skipped.
std::wstring EntryPath(const std::wstring& entryName, wchar_t separator) {
    const std::vector<std::wstring_view> segments = PathSegments(entryName);
    std::wstring path;
    path.reserve(entryName.size());
    // A rooted name stays rooted, for the rule to refuse.
    if (segments.size() > 1 && segments.front().empty()) path += separator;
    for (std::wstring_view segment : segments) {
        if (segment.empty() || segment == L".") continue;
        if (!path.empty() && path.back() != separator) path += separator;
        path += segment;
    }
    // "a/" and "a/." name the folder a.
    const std::wstring_view last = segments.back();
    if ((last.empty() || last == L".") && !path.empty() && path.back() != separator) path += separator;
    return path;
}

std::wstring EntryOutputPath(const std::wstring& path, const std::wstring& entryName, bool createSubdirs) {
    std::wstring name = EntryPath(entryName, kPathDelim);
    // Only the last segment is kept here, so a folder entry such as "a/b/" leaves an empty name.
    if (!createSubdirs) name = FileNamePart(name);
    // When either part is empty, the other is returned as it stands, without the character check
    // below.
    if (path.empty()) return name;
    if (name.empty()) return path;
    // The folder is a full path: the ':' of its drive and the '?' of the
    // \\?\ prefix belong there.
    const auto inFolder = [](wchar_t c) { return IsForbiddenCharacter(c) && c != L':' && c != L'?'; };
    if (std::any_of(path.begin(), path.end(), inFolder) || std::any_of(name.begin(), name.end(), IsForbiddenCharacter))
        throw EArgumentException(rtl_msg::InvalidPathChars);
    // On Windows, "C:" and "x" join as "C:x", while "dir" and "x" join as "dir\x".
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
    // A path with no delimiter is returned whole, and a trailing delimiter gives an empty name.
    return i == std::wstring::npos ? path : path.substr(i + 1);
}

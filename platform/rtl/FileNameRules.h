// What Windows makes of a relative path: which paths it cannot create as
// they are written, and which two paths name the same file. The unpacking,
// its check and the comparisons of the update run all go by these rules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The segments of a path, '/' and '\' both separating them; empty segments
// (a leading, doubled or trailing separator) included. The views point into
// the path.
std::vector<std::wstring_view> PathSegments(std::wstring_view path);

// The characters that no file or folder name may hold: < > : " | ? * and
// the control characters.
bool IsForbiddenCharacter(wchar_t c);

// Why a relative path cannot be created as it is written.
enum class TNameFault {
    None,
    Outside,             // rooted, a drive or stream ':', or a ".." segment
    ForbiddenCharacter,  // < > : " | ? * or a control character
    DeviceName,          // CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9, LPT0-9 (¹²³ too), with or without an extension
    TrailingDot,         // Windows drops it, so the name would be another
    TrailingSpace,       // the same for a space
    TooLong,             // longer than a file name can be (kMaxNameLength UTF-16 units)
    ShortNameAlias,      // the form of a short name Windows makes (X~1.TXT): it may be another file's;
                         // 8.3 counts each character at the fewest bytes any code page gives it
};

// The longest name of one file or folder, in UTF-16 units.
inline constexpr std::size_t kMaxNameLength = 255;

struct TNameCheck {
    TNameFault Fault = TNameFault::None;
    std::wstring Segment;  // the segment at fault
};

// Checks a path relative to a folder, with '/' or '\' separators. Empty
// segments (a//b), a trailing separator (a folder) and "." segments (which
// count for nothing) are allowed; ".." segments only when asked for, for a
// path that may lead beside the folder. Only an exact ".." is the parent:
// ".. " and "..." are names that lose their trailing space or dot.
TNameCheck CheckRelativeName(const std::wstring& path, bool allowParentSegments = false);

// The longest full path of a file, and of a folder, that a program which is
// not long-path aware can create: MAX_PATH less the terminator, and for a
// folder less the room CreateDirectoryW keeps for an 8.3 name. Natively there
// is no such limit.
#ifdef _WIN32
inline constexpr std::size_t kMaxFilePathLength = 259;
inline constexpr std::size_t kMaxFolderPathLength = 247;
#else
inline constexpr std::size_t kMaxFilePathLength = static_cast<std::size_t>(-1);
inline constexpr std::size_t kMaxFolderPathLength = static_cast<std::size_t>(-1);
#endif

// The key under which Windows finds a relative path: '/' and '\' are one
// separator, repeated separators and "." segments count for nothing, the
// trailing dots and spaces of each segment are dropped (so "..." and ".. "
// count for nothing either: as a last segment Windows reads them as the
// folder they stand in), a ".." segment takes back the segment before it,
// and letters compare without case
// (ordinal, one UTF-16 unit to one, as the file system's upcase table:
// full-width letters fold, half-width and full-width forms stay apart, a
// surrogate pair never folds).
// Two relative paths name the same file exactly when their keys are equal.
std::wstring FileNameKey(const std::wstring& path);
bool SameFileName(const std::wstring& a, const std::wstring& b);

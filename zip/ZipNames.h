// Entry names as paths below a folder, and MS-DOS time stamps.
#pragma once

#include <cstdint>
#include <string>

#include "FileSystem.h"

// Time in the low 16 bits, date in the high 16 bits; 0 outside 1980..2107.
uint32_t DateTimeToDos(const TDateTimeParts& t);

// True when the decoded entry name stays below the folder it is extracted
// into: not rooted, no drive or stream ':' and no '..' segment.
bool IsSafeEntryName(const std::wstring& name);

// False for a file entry whose last segment is only dots and spaces ("a/.",
// "a/ "): Windows drops those, so the path names the folder, not a file.
bool NamesAFile(const std::wstring& name);

// The characters that no path may hold (control characters, '"', '<', '>', '|').
bool HasInvalidPathChars(const std::wstring& path);

// An entry name with each '/' and '\' made the given separator, as
// extraction maps names to paths.
std::wstring MapEntrySeparators(const std::wstring& entryName, wchar_t separator);

// The output path of an entry below Path: its separators made the system's,
// joined with one delimiter; only the file part when !createSubdirs.
// EArgumentException when either part holds characters invalid in a path.
std::wstring EntryOutputPath(const std::wstring& path, const std::wstring& entryName, bool createSubdirs);

// The folder part of a path (empty when it has none).
std::wstring ExtractFileDir(const std::wstring& path);

// The text after the last delimiter (or ':').
std::wstring FileNamePart(const std::wstring& path);

// Adds the system's delimiter unless the folder already ends with one.
std::wstring IncludeTrailingDelimiter(const std::wstring& folder);

// Entry names as paths below a folder, and MS-DOS time stamps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "FileSystem.h"

// Time in the low 16 bits, date in the high 16 bits; 0 outside 1980..2107.
uint32_t DateTimeToDos(const TDateTimeParts& t);

// Refuses an entry name (or the part of it that is written) that Windows
// cannot create as it stands (FileNameRules.h), naming the entry: a name
// leading outside the folder, a device name, a segment ending in a dot or a
// space, or an 8.3 alias as EZipException; a forbidden character as the
// join of paths refuses it, EArgumentException "パスに無効な文字が含まれています".
void CheckEntryName(const std::wstring& path, const std::wstring& entryName);

// The suffix of the temporary file that an extraction writes beside its
// output before it moves it into place: ".~unzip", or ".~unzip" and a
// number up to kMaxTemporarySuffixNumber when that name is taken.
inline constexpr const wchar_t* kTemporarySuffix = L".~unzip";
inline constexpr int kMaxTemporarySuffixNumber = 999;
inline constexpr std::size_t kLongestTemporarySuffix = 10;

// The path an entry name writes, below the folder it is unpacked into: its
// '/' and '\' made the given separator, its "." and empty segments left
// out (Windows reads a//./b as a/b). A name that ends in a separator or a
// "." names a folder and keeps a separator at its end; "./" names the
// folder itself and gives the empty path.
std::wstring EntryPath(const std::wstring& entryName, wchar_t separator);

// The output path of an entry below Path: the entry's path with the system's
// separators, joined with one delimiter; only the file part when
// !createSubdirs. EArgumentException when either part holds characters
// invalid in a path.
std::wstring EntryOutputPath(const std::wstring& path, const std::wstring& entryName, bool createSubdirs);

// The folder part of a path (empty when it has none).
std::wstring ExtractFileDir(const std::wstring& path);

// The text after the last delimiter (or ':').
std::wstring FileNamePart(const std::wstring& path);

// Run-time library routines of the platform: command line, the program's
// own path, integer conversion with the framework's rules.
#pragma once

#include <string>

#include "Paths.h"  // ExtractFilePath

// The arguments as the platform splits the command line: separated by
// spaces and control characters; a double quote starts a run that ends at
// the next one, the quotes dropped. ParamStr(0) is the executable's full
// path as the system reports it; past the last argument: empty.
std::wstring ParamStr(int index);
// From a given command line (for tests).
std::wstring ParamStrOf(const std::wstring& commandLine, int index);

// The full path of the program's own executable.
std::wstring ApplicationExeName();
// Whether a file (not a folder) / a folder of that name exists.
bool FileExists(const std::wstring& fileName);
bool DirectoryExists(const std::wstring& folder);

// The tool's folder: ExtractFilePath(ApplicationExeName()).
std::wstring ApplicationFolder();
// The full, long form of a path: ".", "..", '/' and short names resolved
// (short names only as far as the path exists), so that it compares segment
// by segment with another.
std::wstring FullLongPathName(const std::wstring& path);

// Signed 32-bit conversion as the framework's Val: optional leading spaces, a
// sign, decimal digits, or hexadecimal after "$", "x", "X", "0x" or "0X";
// nothing may follow. False when the text does not convert.
bool TryStrToInt(const std::wstring& text, int& value);
int StrToIntDef(const std::wstring& text, int def);

// Splitting Windows paths the way the tool's routines expect: the folder is
// everything up to and including the last '\' or ':'. And comparing file
// names the way Windows does.
#pragma once

#include <string>

inline std::wstring::size_type LastPathDelimiter(const std::wstring& path) {
    return path.find_last_of(L"\\:");
}

// "C:\app\tool.exe" -> "C:\app\"
inline std::wstring ExtractFilePath(const std::wstring& path) {
    auto pos = LastPathDelimiter(path);
    return pos == std::wstring::npos ? std::wstring() : path.substr(0, pos + 1);
}

// "C:\app\tool.exe" -> "tool.exe"
inline std::wstring ExtractFileName(const std::wstring& path) {
    auto pos = LastPathDelimiter(path);
    return pos == std::wstring::npos ? path : path.substr(pos + 1);
}

// The key under which Windows finds a relative path: '/' and '\' are one
// separator, repeated separators and "." segments count for nothing, the
// trailing dots and spaces of each segment are dropped, a ".." segment
// takes back the segment before it, and letters compare without case
// (ordinal, one code unit to one, as the file system's upcase table:
// full-width letters fold, half-width and full-width forms stay apart).
// Two relative paths name the same file exactly when their keys are equal.
std::wstring FileNameKey(const std::wstring& path);
bool SameFileName(const std::wstring& a, const std::wstring& b);

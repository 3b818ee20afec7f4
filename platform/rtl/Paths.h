// Splitting Windows paths the way the tool's routines expect: the folder is
// everything up to and including the last '\' or ':'.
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

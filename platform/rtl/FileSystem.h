// Paths, OS error texts and file times, as the system's text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#ifdef _WIN32
inline constexpr wchar_t kPathDelim = L'\\';
#else
inline constexpr wchar_t kPathDelim = L'/';
#endif

inline bool IsPathDelim(wchar_t c) {
#ifdef _WIN32
    return c == L'\\' || c == L'/';
#else
    return c == L'/';
#endif
}

// Adds the system's delimiter unless the folder already ends with one.
inline std::wstring IncludeTrailingDelimiter(const std::wstring& folder) {
    if (!folder.empty() && IsPathDelim(folder.back())) return folder;
    return folder + kPathDelim;
}

std::filesystem::path ToFsPath(const std::wstring& path);
std::wstring FromFsPath(const std::filesystem::path& path);
// The absolute form of a file name, for messages; the name itself when that fails.
std::wstring ExpandFileName(const std::wstring& fileName);
// The OS's text for an error code (GetLastError on Windows, errno natively).
std::wstring SysErrorMessage(int code);

// What stands at a path, asked of the file system once.
struct TStanding {
    enum TKind : uint8_t { Nothing, File, Folder };
    TKind Kind = Nothing;
    bool ReadOnly = false;
    int64_t Size = 0;  // of a file
};
TStanding StandingAt(const std::wstring& path);

// Creates one folder whose parent exists. True also when a folder stands
// there already; else false with the OS's error code.
bool MakeFolder(const std::wstring& folder, int& error);
// Creates a folder with every missing folder above it. False, with the
// OS's error code (GetLastError on Windows, errno natively), when one
// cannot be created.
bool ForceDirectories(const std::wstring& folder, int& error);
// True when the path starts with the letter of a drive that does not exist
// (never natively).
bool DriveMissing(const std::wstring& path);
// Moves a file to a name, replacing a file of that name. False, with the
// OS's error code, when it cannot.
bool MoveFileReplacing(const std::wstring& from, const std::wstring& to, int& error);

struct TDateTimeParts {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

// Last write time of a file in local time; false when it cannot be read.
bool FileLastWriteLocal(const std::wstring& fileName, TDateTimeParts& result);
TDateTimeParts NowLocal();

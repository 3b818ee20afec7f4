// Paths, OS error texts and file times, as the system's text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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
// there already; else false with the OS's error code. Made, when given,
// tells whether this call created it.
bool MakeFolder(const std::wstring& folder, int& error, bool* made = nullptr);
// Creates a folder with every missing folder above it. False, with the
// OS's error code (GetLastError on Windows, errno natively), when one
// cannot be created. Made, when given, receives the folders this call
// created, the topmost first; a folder someone else made meanwhile is not
// among them.
bool ForceDirectories(const std::wstring& folder, int& error, std::vector<std::wstring>* made = nullptr);
// Removes a folder that is empty; one that is not, or is gone, stays as it is.
void RemoveFolderIfEmpty(const std::wstring& folder);
// Whether the OS's error code says that a folder on the way to a path is
// missing (the path itself may be created once it is there).
bool IsFolderMissingError(int error);
// True when the path starts with the letter of a drive that does not exist
// (never natively).
bool DriveMissing(const std::wstring& path);
// Moves a file to a name, replacing a file of that name. False, with the
// OS's error code, when it cannot.
bool MoveFileReplacing(const std::wstring& from, const std::wstring& to, int& error);
// Whether a file could be replaced by MoveFileReplacing now, as the system
// answers: on Windows, no other program holds it open or has it loaded (an
// executable or a library), it is not read-only, and no folder stands there.
// Nothing standing there can be replaced. False, with the OS's error code.
bool CanReplace(const std::wstring& path, int& error);

struct TDateTimeParts {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
};

// Last write time of a file in local time; false when it cannot be read.
bool FileLastWriteLocal(const std::wstring& fileName, TDateTimeParts& result);
TDateTimeParts NowLocal();

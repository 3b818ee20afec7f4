/*
 * Wraps the Win32 and POSIX file-system calls behind one set of functions that take wide paths and
 * convert them to UTF-8 natively. Failures come back as a bool with the OS's code in an out
 * parameter, or as a neutral result, never as exceptions. ForceDirectories recurses up to the
 * first existing ancestor and then makes each folder downward through MakeFolder. MakeFolder
 * accepts a folder that appeared in the meantime.
 */
#include "FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwctype>

#include "CodePage.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

bool IsFolder(const std::wstring& path) {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // Any failure to read the attributes, a missing path included, counts as no folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
#else
    struct stat st {};
    return stat(ToUtf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
#endif
}

bool CreateFolder(const std::wstring& path, int& error) {
#ifdef _WIN32
    if (CreateDirectoryW(path.c_str(), nullptr)) return true;
    error = static_cast<int>(GetLastError());
#else
    // The 0777 mode is narrowed by the umask.
    if (mkdir(ToUtf8(path).c_str(), 0777) == 0) return true;
    error = errno;
#endif
    return false;
}

}  // namespace

TStanding StandingAt(const std::wstring& path) {
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // Any failure, whether nothing is there or it cannot be queried, yields the default: Nothing,
    // not read-only, size 0.
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return {};
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {TStanding::Folder, false, 0};
    // The size arrives in two 32-bit halves: high 1 and low 16 give 4294967312.
    const auto size = static_cast<int64_t>((static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    return {TStanding::File, (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0, size};
#else
    struct stat st {};
    if (stat(ToUtf8(path).c_str(), &st) != 0) return {};
    if (S_ISDIR(st.st_mode)) return {TStanding::Folder, false, 0};
    // Natively, read-only means that the owner's write bit is clear.
    return {TStanding::File, (st.st_mode & S_IWUSR) == 0, static_cast<int64_t>(st.st_size)};
#endif
}

bool MakeFolder(const std::wstring& folder, int& error, bool* made) {
    const bool created = CreateFolder(folder, error);
    if (made) *made = created;
    // Made by someone else meanwhile, or there before: a folder will do.
    return created || IsFolder(folder);
}

void RemoveFolderIfEmpty(const std::wstring& folder) {
#ifdef _WIN32
    RemoveDirectoryW(folder.c_str());
#else
    rmdir(ToUtf8(folder).c_str());
#endif
}

bool IsFolderMissingError(int error) {
#ifdef _WIN32
    return error == ERROR_PATH_NOT_FOUND;
#else
    return error == ENOENT;
#endif
}

std::filesystem::path ToFsPath(const std::wstring& path) {
#ifdef _WIN32
    return std::filesystem::path(path);
#else
    return std::filesystem::path(ToUtf8(path));
#endif
}

std::wstring FromFsPath(const std::filesystem::path& path) {
#ifdef _WIN32
    return path.wstring();
#else
    return FromUtf8(path.native());
#endif
}

std::wstring ExpandFileName(const std::wstring& fileName) {
    std::error_code ec;
    auto abs = std::filesystem::absolute(ToFsPath(fileName), ec);
    return ec ? fileName : FromFsPath(abs);
}

std::wstring SysErrorMessage(int code) {
#ifdef _WIN32
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n ? std::wstring(buffer, n) : L"";
    if (buffer) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    return text;
#else
    char buf[256] = {};
    // The text is read from the returned pointer, which may point to a static string rather than
    // buf.
    const char* s = strerror_r(code, buf, sizeof buf);
    return FromUtf8(s);
#endif
}

bool ForceDirectories(const std::wstring& folder, int& error, std::vector<std::wstring>* made) {
    std::wstring path = folder;
    while (path.size() > 1 && IsPathDelim(path.back()) && path[path.size() - 2] != L':') path.pop_back();
    if (path.empty() || IsFolder(path)) return true;
    size_t cut = path.size();
    while (cut > 0 && !IsPathDelim(path[cut - 1])) --cut;
    // Example: "C:\a\b" gives cut 5 and parent "C:\a", whose own parent becomes "C:\" by the colon
    // rule. "/a" natively gives cut 1, so no empty parent is tried.
    if (cut > 1) {
        // The parent keeps its delimiter only where it is a root ("C:\").
        std::wstring parent = path.substr(0, cut - 1);
        if (parent.back() == L':') parent += kPathDelim;
        // A root that does not exist ("Q:\") has no parent to make.
        if (parent.size() < path.size() && !ForceDirectories(parent, error, made)) return false;
    }
    bool created = false;
    if (!MakeFolder(path, error, &created)) return false;
    if (created && made) made->push_back(path);
    return true;
}

bool DriveMissing(const std::wstring& path) {
#ifdef _WIN32
    // The "\\?\" long-path prefix is removed before looking for a drive letter, so "\\?\Q:\x" is
    // checked as "Q:\".
    const std::wstring p = path.rfind(L"\\\\?\\", 0) == 0 ? path.substr(4) : path;
    if (p.size() < 2 || p[1] != L':' || !iswalpha(p[0])) return false;
    const wchar_t root[] = {p[0], L':', L'\\', L'\0'};
    // DRIVE_NO_ROOT_DIR is the answer for a root that does not exist.
    return GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR;
#else
    (void)path;
    return false;
#endif
}

bool MoveFileReplacing(const std::wstring& from, const std::wstring& to, int& error) {
#ifdef _WIN32
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    error = static_cast<int>(GetLastError());
#else
    // On POSIX, rename replaces an existing file at the target name.
    if (std::rename(ToUtf8(from).c_str(), ToUtf8(to).c_str()) == 0) return true;
    error = errno;
#endif
    return false;
}

bool CanReplace(const std::wstring& path, int& error) {
#ifdef _WIN32
    // Write access is what a loaded executable or library refuses (delete
    // access alone is granted for it); no sharing, what any open handle
    // refuses. Closed at once.
    const HANDLE file = CreateFileW(path.c_str(), DELETE | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return true;
    }
    error = static_cast<int>(GetLastError());
    // A missing file counts as replaceable, but error still holds the not-found code.
    return error == ERROR_FILE_NOT_FOUND;
#else
    struct stat st {};
    if (stat(ToUtf8(path).c_str(), &st) != 0) {
        error = errno;
        return error == ENOENT;
    }
    // As Windows answers: a folder or a read-only file is not replaced.
    error = S_ISDIR(st.st_mode) ? EISDIR : (st.st_mode & S_IWUSR) == 0 ? EACCES : 0;
    // error is 0 exactly when true is returned here.
    return error == 0;
#endif
}

namespace {
TDateTimeParts FromTm(const std::tm& t) {
    // tm counts years from 1900 and months from 0, so tm_mon 11 becomes Month 12.
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}
}  // namespace

bool FileLastWriteLocal(const std::wstring& fileName, TDateTimeParts& result) {
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(fileName.c_str(), GetFileExInfoStandard, &data)) return false;
    FILETIME local{};
    SYSTEMTIME st{};
    // The stored time is UTC; it is made local before being split into fields.
    if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &st)) return false;
    result = {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
    return true;
#else
    struct stat st {};
    if (stat(ToUtf8(fileName).c_str(), &st) != 0) return false;
    std::tm t{};
    if (!localtime_r(&st.st_mtime, &t)) return false;
    result = FromTm(t);
    return true;
#endif
}

TDateTimeParts NowLocal() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
#ifdef _WIN32
    // localtime_s takes the result first and the time second, the reverse of localtime_r.
    localtime_s(&t, &now);
#else
    localtime_r(&now, &t);
#endif
    return FromTm(t);
}

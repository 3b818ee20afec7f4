#include "FileSystem.h"

#include <cstring>
#include <ctime>

#include "CodePage.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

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
    const char* s = strerror_r(code, buf, sizeof buf);
    return FromUtf8(s);
#endif
}

namespace {
TDateTimeParts FromTm(const std::tm& t) {
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}
}  // namespace

bool FileLastWriteLocal(const std::wstring& fileName, TDateTimeParts& result) {
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(fileName.c_str(), GetFileExInfoStandard, &data)) return false;
    FILETIME local{};
    SYSTEMTIME st{};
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
    localtime_s(&t, &now);
#else
    localtime_r(&now, &t);
#endif
    return FromTm(t);
}

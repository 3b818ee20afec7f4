/*
 * Implements the command-line, own-path, path-normalising and integer-conversion routines over
 * Win32 calls. ParamStr sends index 0 to ApplicationExeName and every other index to ParamStrOf
 * over GetCommandLineW, and ApplicationFolder builds on ApplicationExeName. FullLongPathName makes
 * the path absolute first, then LongForm expands short names from the deepest part that exists.
 * StrToIntDef wraps TryStrToInt.
 */
#include "SysUtilsWin.h"

#include <windows.h>

#include <cstdint>

// Each pass of the loop reads one argument, so `a "b c"d` gives "a" for index 0 and "b cd" for
// index 1. A negative index never matches and ends up empty once the text runs out.
std::wstring ParamStrOf(const std::wstring& commandLine, int index) {
    size_t p = 0, n = commandLine.size();
    for (int i = 0;; ++i) {
        while (p < n && commandLine[p] <= L' ') ++p;
        if (p >= n) return {};
        std::wstring param;
        while (p < n && commandLine[p] > L' ') {
            if (commandLine[p] == L'"') {
                ++p;
                while (p < n && commandLine[p] != L'"') param += commandLine[p++];
                // An unclosed quote runs to the end of the line.
                if (p < n) ++p;
            } else {
                param += commandLine[p++];
            }
        }
        if (i == index) return param;
    }
}

std::wstring ApplicationExeName() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD got = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A result equal to the buffer size means the path was cut short, so the buffer doubles
        // (260, 520, …) and the call repeats. A failure returns 0, which gives an empty string.
        if (got < path.size()) {
            path.resize(got);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring ParamStr(int index) {
    if (index == 0) return ApplicationExeName();
    return ParamStrOf(GetCommandLineW(), index);
}

std::wstring ApplicationFolder() { return ExtractFilePath(ApplicationExeName()); }

namespace {

// A full path with the short names of its existing part made long.
std::wstring LongForm(const std::wstring& full) {
    // With no buffer the call reports the size including the terminator. The second call returns
    // the length without it, so a result below the buffer size shows the whole path fit.
    DWORD size = GetLongPathNameW(full.c_str(), nullptr, 0);
    if (size != 0) {
        std::wstring longPath(size, L'\0');
        size = GetLongPathNameW(full.c_str(), longPath.data(), size);
        if (size != 0 && size < longPath.size()) {
            longPath.resize(size);
            return longPath;
        }
    }
    // Not there (yet): the folder above it may be.
    const size_t cut = full.find_last_of(L'\\');
    // Stops at a drive root such as "C:\" (cut at index 2), at a path with no '\', and at a
    // trailing '\'.
    if (cut == std::wstring::npos || cut <= 2 || cut + 1 >= full.size()) return full;
    // For "C:\PROGRA~1\new.txt" with no new.txt, the folder "C:\PROGRA~1" is expanded and
    // "\new.txt" is appended unchanged.
    return LongForm(full.substr(0, cut)) + full.substr(cut);
}

}  // namespace

std::wstring FullLongPathName(const std::wstring& path) {
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    // On failure the input comes back as it was.
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    size = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (size == 0 || size >= full.size()) return path;
    full.resize(size);
    return LongForm(full);
}

bool TryStrToInt(const std::wstring& text, int& value) {
    size_t p = 0, n = text.size();
    while (p < n && text[p] == L' ') ++p;
    bool negative = false;
    // The sign comes before any hex prefix, as in "-$10".
    if (p < n && (text[p] == L'-' || text[p] == L'+')) negative = text[p++] == L'-';
    bool hex = false;
    if (p < n && text[p] == L'$') {
        hex = true;
        ++p;
    } else if (p < n && (text[p] == L'x' || text[p] == L'X')) {
        hex = true;
        ++p;
    } else if (p + 1 < n && text[p] == L'0' && (text[p + 1] == L'x' || text[p + 1] == L'X')) {
        hex = true;
        p += 2;
    }
    // Text that is empty, all spaces, or only a sign or prefix does not convert.
    if (p >= n) return false;
    std::uint64_t result = 0;
    for (; p < n; ++p) {
        wchar_t c = text[p];
        unsigned digit;
        if (c >= L'0' && c <= L'9') digit = c - L'0';
        else if (hex && c >= L'a' && c <= L'f') digit = c - L'a' + 10;
        else if (hex && c >= L'A' && c <= L'F') digit = c - L'A' + 10;
        else return false;
        result = result * (hex ? 16 : 10) + digit;
        // Checked after every digit, so the 64-bit sum cannot overflow.
        if (result > 0xFFFFFFFFull) return false;
    }
    if (hex) {
        // Hexadecimal fills the 32 bits: $FFFFFFFF is -1.
        auto bits = static_cast<std::uint32_t>(result);
        // Negation wraps modulo 2^32, so "-$1" gives 0xFFFFFFFF, which is -1.
        if (negative) bits = 0u - bits;
        value = static_cast<int>(static_cast<std::int32_t>(bits));
        return true;
    }
    // "-2147483648" converts; "2147483648" does not.
    if (negative ? result > 2147483648ull : result > 2147483647ull) return false;
    // The value is negated in 64 bits, so 2147483648 becomes INT_MIN without overflowing int.
    value = negative ? static_cast<int>(-static_cast<std::int64_t>(result)) : static_cast<int>(result);
    return true;
}

int StrToIntDef(const std::wstring& text, int def) {
    int value = 0;
    return TryStrToInt(text, value) ? value : def;
}

bool FileExists(const std::wstring& fileName) {
    DWORD attributes = GetFileAttributesW(fileName.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::wstring& folder) {
    DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

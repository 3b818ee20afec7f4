#include "kvlib.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <iterator>

#include "Exceptions.h"
#include "FileSystem.h"
#include "Handles.h"
#include "SysUtilsWin.h"

namespace {

// Whether [value, value + bytes) lies inside the buffer.
bool InBuffer(const std::vector<BYTE>& buffer, const void* value, size_t bytes) {
    auto* p = static_cast<const BYTE*>(value);
    return p >= buffer.data() && p <= buffer.data() + buffer.size() &&
           bytes <= static_cast<size_t>(buffer.data() + buffer.size() - p);
}

}  // namespace

std::wstring CollapseSpaces(const std::wstring& Text) {
    size_t first = 0, last = Text.size();
    while (first < last && Text[first] <= L' ') ++first;
    while (last > first && Text[last - 1] <= L' ') --last;
    std::wstring result;
    result.reserve(last - first);
    for (size_t i = first; i < last; ++i) {
        if (Text[i] == L' ' && !result.empty() && result.back() == L' ') continue;
        result += Text[i];
    }
    return result;
}

std::wstring GetDelimitedField(const std::wstring& Delimiter, const std::wstring& Text, int32_t N) {
    std::wstring rest = Delimiter == L" " ? CollapseSpaces(Text) : Text;
    std::wstring field;
    for (int32_t i = 0; i < N; ++i) {
        size_t pos = Delimiter.empty() ? std::wstring::npos : rest.find(Delimiter);
        if (pos == std::wstring::npos) {
            field = rest;
            rest.clear();
        } else {
            field = rest.substr(0, pos);
            // The whole delimiter is skipped, also when it is longer than one code unit.
            rest.erase(0, pos + Delimiter.size());
        }
        if (rest.empty() && i + 1 < N) return {};  // every later field is empty
    }
    return field;
}

std::wstring PadLeftWith(const std::wstring& Text, int32_t Width, const std::wstring& Pad) {
    std::wstring result;
    for (int64_t k = static_cast<int64_t>(Width) - static_cast<int64_t>(Text.size()); k > 0; --k) result += Pad;
    return result + Text;
}

std::wstring GetVersionInfoString(const std::wstring& FileName, TVersionInfoKey Key) {
    if (Key < 0 || static_cast<size_t>(Key) >= VersionInfoKeys.size())
        throw EArgumentOutOfRangeException(rtl_msg::ArgumentOutOfRange);

    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(FileName.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<BYTE> data(size);
    // A read that fails after the size was known leaves nothing to look at:
    // treat the file like one without version data.
    if (!GetFileVersionInfoW(FileName.c_str(), 0, size, data.data())) return {};

    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length) ||
        length < sizeof(DWORD) || !InBuffer(data, value, sizeof(DWORD)))
        throw Exception(L"情報の取得に失敗しました");

    DWORD translation = 0;
    std::memcpy(&translation, value, sizeof translation);
    wchar_t block[32];
    std::swprintf(block, std::size(block), L"\\StringFileInfo\\%04X%04X\\", LOWORD(translation),
                  HIWORD(translation));
    std::wstring path = std::wstring(block) + VersionInfoKeys[Key];

    value = nullptr;
    length = 0;
    if (!VerQueryValueW(data.data(), path.c_str(), &value, &length) || length == 0) return {};

    // Exactly length code units: the value up to its first U+0000, then U+0000s.
    // Only what lies inside the buffer is read.
    std::wstring result(length, L'\0');
    auto* text = static_cast<const wchar_t*>(value);
    for (UINT i = 0; i < length && InBuffer(data, text + i, sizeof(wchar_t)) && text[i] != L'\0'; ++i)
        result[i] = text[i];
    return result;
}

namespace {

// "http:" at that place of the text, in exact case or in any.
bool HttpAt(const std::wstring& text, size_t at, bool anyCase) {
    static const std::wstring http = L"http:";
    if (text.size() - at < http.size()) return false;
    for (size_t i = 0; i < http.size(); ++i) {
        wchar_t c = text[at + i];
        if (anyCase && c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != http[i]) return false;
    }
    return true;
}

}  // namespace

std::wstring ReplaceHttpWithHttps(const std::wstring& text, bool anyCase) {
    std::wstring result;
    result.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size();) {
        if (HttpAt(text, i, anyCase)) {
            result += L"https:";
            i += 5;
        } else {
            result += text[i++];
        }
    }
    return result;
}

std::wstring CleanVersionString(const std::wstring& value) {
    std::wstring text = value;
    std::erase(text, L'\0');
    return ReplaceHttpWithHttps(text, false);
}

std::wstring MakeNumberedFileName(const std::wstring& Folder, const std::wstring& Stem,
                                  const std::wstring& Extension) {
    for (uint64_t n = 1;; ++n) {
        std::wstring name = Folder + L"\\" + Stem + L"_" + PadLeftWith(std::to_wstring(n), 2, L"0") + Extension;
        if (!FileExists(name)) return name;
    }
}

void ListFilesByMask(std::vector<std::wstring>& List, const std::wstring& Folder, const std::wstring& Mask) {
    List.clear();
    // The folder is searched in place rather than made the process's current
    // folder: the result is the same and no other code sees the change.
    if (Folder.empty() || !DirectoryExists(Folder)) return;
    const std::wstring pattern = IncludeTrailingDelimiter(Folder) + Mask;

    WIN32_FIND_DATAW found{};
    TFindHandle search(FindFirstFileW(pattern.c_str(), &found));
    if (!search) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;  // also "." and ".."
        List.emplace_back(found.cFileName);
    } while (FindNextFileW(search.Get(), &found));
}

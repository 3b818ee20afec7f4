#include "Paths.h"

#include <algorithm>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

#ifdef _WIN32

void UpperCase(std::wstring& text) {
    if (text.empty()) return;
    std::wstring upper(text.size(), L'\0');
    const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.c_str(), static_cast<int>(text.size()),
                                upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
    if (n == static_cast<int>(text.size())) text = std::move(upper);
}

#else

// The simple one-to-one mappings of the scripts a release may use; enough
// for the tests and the fuzz target, which run natively.
wchar_t UpperChar(wchar_t c) {
    if ((c >= L'a' && c <= L'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 32;
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149) {
        // Latin Extended-A pairs capital and small letters; which of the two is
        // odd changes at U+0139 and again at U+014A.
        const bool smallIsOdd = c < 0x139 || (c >= 0x14A && c < 0x179);
        const bool isOdd = (c & 1) != 0;
        if (isOdd == smallIsOdd) return c - 1;
        return c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 32;
    return c;
}

void UpperCase(std::wstring& text) {
    for (auto& c : text) c = UpperChar(c);
}

#endif

}  // namespace

std::wstring FileNameKey(const std::wstring& path) {
    std::vector<std::wstring> segments;
    std::wstring segment;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !IsSeparator(path[i])) {
            segment += path[i];
            continue;
        }
        size_t kept = segment.find_last_not_of(L". ");
        if (kept != std::wstring::npos) {
            segments.push_back(segment.substr(0, kept + 1));
        } else if (std::count(segment.begin(), segment.end(), L'.') >= 2) {
            // Dots and spaces only, two dots or more: the parent, as ".." is.
            if (!segments.empty() && segments.back() != L"..") segments.pop_back();
            else segments.push_back(L"..");
        }
        segment.clear();
    }
    std::wstring key;
    for (const auto& s : segments) {
        if (!key.empty()) key += L'\\';
        key += s;
    }
    UpperCase(key);
    return key;
}

bool SameFileName(const std::wstring& a, const std::wstring& b) { return FileNameKey(a) == FileNameKey(b); }

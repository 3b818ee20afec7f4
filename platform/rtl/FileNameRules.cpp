#include "FileNameRules.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The length of a name in UTF-16 units, as Windows limits it, also where a
// wchar_t holds a whole character.
std::size_t Utf16Length(std::wstring_view name) {
    if constexpr (sizeof(wchar_t) == 2) return name.size();
    return name.size() + static_cast<std::size_t>(std::count_if(name.begin(), name.end(), [](wchar_t c) {
               return (static_cast<std::uint32_t>(c) >> 16) != 0;
           }));
}

// The length a segment keeps once Windows has dropped its trailing dots and
// spaces.
std::size_t KeptLength(std::wstring_view segment) {
    const std::size_t kept = segment.find_last_not_of(L". ");
    return kept == std::wstring_view::npos ? 0 : kept + 1;
}

// Only an exact ".." is the parent: Windows keeps ".. " or "..." inside a
// path as a name (which it cannot create: the trailing dot or space goes).
bool IsParent(std::wstring_view segment) { return segment == L".."; }

wchar_t AsciiUpper(wchar_t c) { return c >= L'a' && c <= L'z' ? c - 32 : c; }

bool EqualsAsciiNoCase(std::wstring_view text, std::wstring_view upper) {
    return text.size() == upper.size() &&
           std::equal(text.begin(), text.end(), upper.begin(), [](wchar_t a, wchar_t b) { return AsciiUpper(a) == b; });
}

// The name before the first dot, spaces before that dot left out, is what
// Windows takes for a device: "nul.txt" and "NUL .tar.gz" are the device NUL.
bool IsDeviceName(std::wstring_view segment) {
    std::wstring_view base = segment.substr(0, segment.find(L'.'));
    base = base.substr(0, base.find_last_not_of(L' ') + 1);
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (EqualsAsciiNoCase(base, device)) return true;
    if (base.size() != 4) return false;
    const std::wstring_view stem = base.substr(0, 3);
    const wchar_t digit = base[3];
    const bool isDigit = (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
    return isDigit && (EqualsAsciiNoCase(stem, L"COM") || EqualsAsciiNoCase(stem, L"LPT"));
}

// What only the double-byte code pages hold: CJK symbols and punctuation,
// kana and ideographs, Hangul syllables, compatibility ideographs and the
// full-width forms (half-width katakana lie between the last two ranges).
bool IsDoubleByteOnly(wchar_t c) {
    return (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF01 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
}

// The length of a short name's part at the fewest bytes each character
// takes in any code page Windows makes short names in: the file system keeps
// a short name as it was made, under whatever code page, so a name that fits
// 8.3 in one of them may be an alias. Letters of the single-byte code pages
// (Latin, Cyrillic, Greek and the like) take one byte there, whatever they
// take in code page 932; a surrogate pair counts one too.
std::size_t ShortNameBytes(std::wstring_view part) {
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < part.size(); ++i) {
        const bool pair = i + 1 < part.size() && IsHighSurrogate(part[i]) && IsLowSurrogate(part[i + 1]);
        bytes += !pair && IsDoubleByteOnly(part[i]) ? 2 : 1;
        i += pair ? 1 : 0;
    }
    return bytes;
}

// The short names Windows makes fit 8.3 and end their base in '~' and a
// number (LONGAP~1.DLL, AB12C~1.TXT, データ~1.CSV): a name of that form may
// open another file. Other names with '~' (a~b.txt) are never made, so they
// are safe.
bool IsShortNameAlias(std::wstring_view segment) {
    const std::size_t dot = segment.find(L'.');
    const std::wstring_view base = segment.substr(0, dot);
    const std::wstring_view extension = dot == std::wstring_view::npos ? std::wstring_view() : segment.substr(dot + 1);
    // A character takes a byte at least and two UTF-16 units at most: parts
    // longer than that never fit.
    if (base.empty() || base.size() > 16 || extension.size() > 6) return false;
    if (extension.find(L'.') != std::wstring_view::npos) return false;
    if (segment.find_first_of(L" +,;=[]") != std::wstring_view::npos) return false;
    const std::size_t digits = base.find_last_not_of(L"0123456789");
    if (digits == std::wstring_view::npos || digits + 1 == base.size() || base[digits] != L'~') return false;
    return ShortNameBytes(base) <= 8 && ShortNameBytes(extension) <= 3;
}

#ifdef _WIN32

// The file system's case table maps one UTF-16 unit at a time, so a
// surrogate pair never folds (𐐨 and 𐐀 are two files). One call maps the
// whole text, pairs as characters; their units are then put back.
void UpperCase(std::wstring& text) {
    if (text.empty()) return;
    std::wstring upper(text.size(), L'\0');
    const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.c_str(), static_cast<int>(text.size()),
                                upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
    if (n != static_cast<int>(text.size())) return;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) upper[i] = text[i];
    text = std::move(upper);
}

#else

// The simple one-to-one mappings of the scripts a release may use; enough
// for the tests and the fuzz target, which run natively. Nothing past
// U+FFFF folds: on Windows it is a surrogate pair, which the case table
// leaves alone.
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

bool IsForbiddenCharacter(wchar_t c) {
    return c < 32 || c == L'<' || c == L'>' || c == L':' || c == L'"' || c == L'|' || c == L'?' || c == L'*';
}

std::vector<std::wstring_view> PathSegments(std::wstring_view path) {
    std::vector<std::wstring_view> segments;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !IsSeparator(path[i])) continue;
        segments.push_back(path.substr(start, i - start));
        start = i + 1;
    }
    return segments;
}

TNameCheck CheckRelativeName(const std::wstring& path, bool allowParentSegments) {
    if (!path.empty() && IsSeparator(path[0])) return {TNameFault::Outside, path.substr(0, 1)};
    if (path.find(L':') != std::wstring::npos) return {TNameFault::Outside, L":"};
    const std::vector<std::wstring_view> segments = PathSegments(path);
    if (!allowParentSegments) {
        for (std::wstring_view s : segments)
            if (IsParent(s)) return {TNameFault::Outside, std::wstring(s)};
    }
    for (std::wstring_view s : segments) {
        if (s.empty() || s == L"." || IsParent(s)) continue;
        TNameFault fault = TNameFault::None;
        if (std::any_of(s.begin(), s.end(), IsForbiddenCharacter)) fault = TNameFault::ForbiddenCharacter;
        else if (IsDeviceName(s)) fault = TNameFault::DeviceName;
        else if (s.back() == L'.') fault = TNameFault::TrailingDot;
        else if (s.back() == L' ') fault = TNameFault::TrailingSpace;
        else if (Utf16Length(s) > kMaxNameLength) fault = TNameFault::TooLong;
        else if (IsShortNameAlias(s)) fault = TNameFault::ShortNameAlias;
        if (fault != TNameFault::None) return {fault, std::wstring(s)};
    }
    return {};
}

std::wstring FileNameKey(const std::wstring& path) {
    std::vector<std::wstring_view> segments;
    for (std::wstring_view s : PathSegments(path)) {
        if (const std::size_t kept = KeptLength(s); kept > 0) {
            segments.push_back(s.substr(0, kept));
        } else if (IsParent(s)) {
            if (!segments.empty() && segments.back() != L"..") segments.pop_back();
            else segments.push_back(L"..");
        }
    }
    std::wstring key;
    key.reserve(path.size());
    for (const auto& s : segments) {
        if (!key.empty()) key += L'\\';
        key += s;
    }
    UpperCase(key);
    return key;
}

bool SameFileName(const std::wstring& a, const std::wstring& b) { return FileNameKey(a) == FileNameKey(b); }

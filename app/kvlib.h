// Small utility routines of the update tool: text fields, version-resource
// strings and file names.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

enum TVersionInfoKey : int32_t {
    vkComments,
    vkCompanyName,
    vkFileDescription,
    vkFileVersion,
    vkInternalName,
    vkLegalCopyright,
    vkLegalTrademarks,
    vkOriginalFilename,
    vkPrivateBuild,
    vkProductName,
    vkProductVersion,
    vkSpecialBuild,
};

inline constexpr std::array<const wchar_t*, 12> VersionInfoKeys = {
    L"Comments",        L"CompanyName",      L"FileDescription", L"FileVersion",
    L"InternalName",    L"LegalCopyright",   L"LegalTrademarks", L"OriginalFilename",
    L"PrivateBuild",    L"ProductName",      L"ProductVersion",  L"SpecialBuild",
};

// Trims code units <= U+0020 from both ends and keeps only the first space of
// each run of U+0020 inside.
std::wstring CollapseSpaces(const std::wstring& Text);

// Field N (from 1) of the text at the delimiter; empty for N <= 0 and past the
// last field. The delimiter " " first collapses the text's spaces.
std::wstring GetDelimitedField(const std::wstring& Delimiter, const std::wstring& Text, int32_t N);

// The pad repeated (Width - length) times in front of the text.
std::wstring PadLeftWith(const std::wstring& Text, int32_t Width, const std::wstring& Pad);

// The string Key of the file's version resource under its first translation,
// exactly as many code units long as the resource reports (U+0000 padded).
// Empty when the file has no version data or no such string; raises
// Exception "情報の取得に失敗しました" when the translation table is missing.
std::wstring GetVersionInfoString(const std::wstring& FileName, TVersionInfoKey Key);

// Every "http:" replaced by "https:", found from left to right; inserted
// text is not searched again. AnyCase: "http:" in any letter case, else in
// exact case only.
std::wstring ReplaceHttpWithHttps(const std::wstring& text, bool anyCase);
// A version string as the tool shows and uses it: every U+0000 removed, then
// every "http:" (exact case) replaced by "https:".
std::wstring CleanVersionString(const std::wstring& value);

// Folder\Stem_NN + Extension for the first NN from 01 that names no file.
std::wstring MakeNumberedFileName(const std::wstring& Folder, const std::wstring& Stem,
                                  const std::wstring& Extension);

// Clears the list and fills it with the bare names of the files (not folders)
// in the folder that match the mask, in file-system order.
void ListFilesByMask(std::vector<std::wstring>& List, const std::wstring& Folder, const std::wstring& Mask);

// Conversion between the system's text (std::wstring: UTF-16 on Windows,
// UTF-32 natively) and byte strings in code page 932 (Shift-JIS) or 65001
// (UTF-8). Neither direction fails: undecodable bytes become a replacement
// character (U+FFFD in UTF-8, U+30FB in code page 932, as Windows does) and
// characters that code page 932 lacks become its default character '?',
// never a look-alike ("best fit"), which could turn U+00A5 into '\'.
#pragma once

#include <string>
#include <string_view>

inline constexpr unsigned CP_SHIFT_JIS = 932;
inline constexpr unsigned CP_UTF8_CODEPAGE = 65001;

std::wstring DecodeBytes(std::string_view bytes, unsigned codePage);
std::string EncodeText(std::wstring_view text, unsigned codePage);

// Whether the bytes are valid text in the code page: every sequence one
// that it defines, so that decoding needs no replacement character.
bool IsValidInCodePage(std::string_view bytes, unsigned codePage);

inline std::string ToUtf8(std::wstring_view text) { return EncodeText(text, CP_UTF8_CODEPAGE); }
inline std::wstring FromUtf8(std::string_view bytes) { return DecodeBytes(bytes, CP_UTF8_CODEPAGE); }

// Text forms the tests need besides the platform's ToUtf8 and FromUtf8
// (CodePage.h), which they use for single texts.
#pragma once

#include <string>
#include <vector>

// Each text in UTF-8, so that gtest prints a list readably.
std::vector<std::string> ToUtf8(const std::vector<std::wstring>& texts);
// The bytes of a UTF-16LE file with its byte-order mark, as a settings file
// written on Windows.
std::string Utf16FileBytes(const std::wstring& text);
// Every occurrence of What replaced.
std::string ReplaceAll(std::string text, const std::string& what, const std::string& with);
std::wstring ReplaceAll(std::wstring text, const std::wstring& what, const std::wstring& with);

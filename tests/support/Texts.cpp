/*
 * Converts wide texts for the tests: a list to UTF-8 one text at a time, and a text to the bytes
 * of a little-endian UTF-16 file. It also replaces every occurrence of a substring in narrow or
 * wide text through one shared template.
 */
#include "Texts.h"

#include "CodePage.h"

std::vector<std::string> ToUtf8(const std::vector<std::wstring>& texts) {
    std::vector<std::string> out;
    out.reserve(texts.size());
    for (const auto& text : texts) out.push_back(ToUtf8(text));
    return out;
}

std::string Utf16FileBytes(const std::wstring& text) {
    // FF FE is the byte-order mark of little-endian UTF-16.
    std::string bytes = "\xFF\xFE";
    auto unit = [&bytes](char32_t c) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    };
    for (wchar_t c : text) {
        auto code = static_cast<char32_t>(c);
        // Code points above 0xFFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving
        // 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00; where wchar_t is 16 bits, no unit
        // exceeds 0xFFFF and existing pairs pass unit by unit.
        if (code > 0xFFFF) {  // wchar_t holds whole code points natively
            code -= 0x10000;
            unit(0xD800 + (code >> 10));
            unit(0xDC00 + (code & 0x3FF));
        } else {
            unit(code);
        }
    }
    return bytes;
}

namespace {
template <class Text>
Text ReplaceEvery(Text text, const Text& what, const Text& with) {
    // The search resumes after the inserted text, so a replacement containing What is not replaced
    // again: "a" to "aa" on "aa" replaces at 0, then at 2, giving "aaaa".
    for (size_t at = 0; (at = text.find(what, at)) != Text::npos; at += with.size()) text.replace(at, what.size(), with);
    return text;
}
}  // namespace

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
    return ReplaceEvery(std::move(text), what, with);
}

std::wstring ReplaceAll(std::wstring text, const std::wstring& what, const std::wstring& with) {
    return ReplaceEvery(std::move(text), what, with);
}

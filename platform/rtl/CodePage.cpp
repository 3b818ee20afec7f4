/*
 * Converts between wide strings and byte strings in code page 932 or UTF-8 through three exported
 * functions, each forwarding to a file-local Decode, Encode or IsValid. On Windows these call the
 * system conversion functions. Natively, code page 932 goes through iconv and every other code
 * page through the hand-written UTF-8 coder. Bad bytes are not an error: decoding puts a
 * replacement character in their place, and the validity check reruns the same decoding and
 * reports whether any replacement was made.
 */
#include "CodePage.h"

#include <cstdint>
#include <stdexcept>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

namespace {

#ifdef _WIN32

std::wstring Decode(std::string_view bytes, unsigned codePage) {
    if (bytes.empty()) return {};
    // Windows replaces invalid sequences itself when MB_ERR_INVALID_CHARS is not given.
    int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    // When the sizing call fails it returns 0, so the result is an empty string.
    std::wstring out(static_cast<size_t>(n), L'\0');
    if (n > 0)
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

bool IsValid(std::string_view bytes, unsigned codePage) {
    if (bytes.empty()) return true;
    // With MB_ERR_INVALID_CHARS the sizing call returns 0 at the first invalid sequence, so a
    // positive count on non-empty input means every sequence is defined.
    return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                               0) > 0;
}

std::string Encode(std::wstring_view text, unsigned codePage) {
    if (text.empty()) return {};
    // No best fit: U+00A5 would otherwise become 0x5C, a path separator.
    DWORD flags = codePage == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    int n = WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    if (n > 0)
        WideCharToMultiByte(codePage, flags, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

#else

constexpr wchar_t kReplacement = 0xFFFD;
// What Windows gives for a byte that code page 932 does not define.
constexpr wchar_t kCp932Replacement = 0x30FB;

// Decodes UTF-8; valid, when given, tells whether no sequence needed a
// replacement.
std::wstring DecodeUtf8(std::string_view in, bool* valid = nullptr) {
    if (valid) *valid = true;
    std::wstring out;
    out.reserve(in.size());
    const auto* p = reinterpret_cast<const uint8_t*>(in.data());
    size_t n = in.size(), i = 0;
    while (i < n) {
        uint8_t b = p[i];
        if (b < 0x80) { out += static_cast<wchar_t>(b); ++i; continue; }
        int len; uint32_t cp; uint8_t lo = 0x80, hi = 0xBF;
        // The bounds on the second byte refuse overlong forms (E0 80..9F, F0 80..8F), surrogates
        // (ED A0..BF) and code points past U+10FFFF (F4 90 and up). Lead bytes 80..C1 and F5..FF
        // fall to the else branch.
        if (b >= 0xC2 && b <= 0xDF) { len = 2; cp = b & 0x1F; }
        else if (b >= 0xE0 && b <= 0xEF) { len = 3; cp = b & 0x0F; if (b == 0xE0) lo = 0xA0; if (b == 0xED) hi = 0x9F; }
        else if (b >= 0xF0 && b <= 0xF4) { len = 4; cp = b & 0x07; if (b == 0xF0) lo = 0x90; if (b == 0xF4) hi = 0x8F; }
        else {
            if (valid) *valid = false;
            out += kReplacement;
            ++i;
            continue;
        }
        // Replace the maximal valid prefix of a broken sequence by one U+FFFD.
        size_t j = i + 1;
        bool ok = true;
        // j stops at the first byte that does not continue the sequence, and decoding resumes
        // there. For example, E2 82 41 gives one U+FFFD and then 'A', because 41 is not consumed.
        for (int k = 1; k < len; ++k, ++j) {
            uint8_t lower = (k == 1) ? lo : 0x80, upper = (k == 1) ? hi : 0xBF;
            if (j >= n || p[j] < lower || p[j] > upper) { ok = false; break; }
            cp = (cp << 6) | (p[j] & 0x3F);
        }
        if (!ok && valid) *valid = false;
        out += ok ? static_cast<wchar_t>(cp) : kReplacement;
        i = j;
    }
    return out;
}

std::string EncodeUtf8(std::wstring_view in) {
    std::string out;
    out.reserve(in.size());
    for (wchar_t wc : in) {
        auto cp = static_cast<uint32_t>(wc);
        // Surrogates and values past U+10FFFF have no UTF-8 form.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
        // For example, U+00E9 takes the two-byte branch: C0|(E9>>6) gives C3, and 80|(E9&3F) gives
        // A9.
        if (cp < 0x80) out += static_cast<char>(cp);
        else if (cp < 0x800) { out += static_cast<char>(0xC0 | (cp >> 6)); out += static_cast<char>(0x80 | (cp & 0x3F)); }
        else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// One iconv descriptor per conversion call; closed on every path.
class Iconv {
public:
    Iconv(const char* to, const char* from) : FCd(iconv_open(to, from)) {
        if (FCd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv: code page 932 is not available");
    }
    ~Iconv() { iconv_close(FCd); }
    // Copying is deleted so that the descriptor is closed exactly once.
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    iconv_t get() const { return FCd; }

private:
    iconv_t FCd;
};

std::wstring DecodeCp932(std::string_view in, bool* valid = nullptr) {
    if (valid) *valid = true;
    Iconv cd("WCHAR_T", "CP932");
    std::wstring out;
    // iconv declares its input as char**, hence the cast.
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    std::vector<wchar_t> buf(256);
    while (srcLeft > 0) {
        char* dst = reinterpret_cast<char*>(buf.data());
        size_t dstLeft = buf.size() * sizeof(wchar_t);
        size_t r = iconv(cd.get(), &src, &srcLeft, &dst, &dstLeft);
        // The characters produced are the bytes of buf used, divided by sizeof(wchar_t). They are
        // kept before any error is handled, so nothing converted ahead of a bad byte is lost.
        out.append(buf.data(), (buf.size() * sizeof(wchar_t) - dstLeft) / sizeof(wchar_t));
        // E2BIG only means buf is full, and the loop calls again on what is left. Any other
        // failure, an illegal or truncated sequence, skips one byte after adding U+30FB.
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // Invalid or incomplete sequence: one replacement per offending byte.
            if (valid) *valid = false;
            out += kCp932Replacement;
            ++src;
            --srcLeft;
            // The call with null buffers resets the conversion state before conversion resumes
            // after the skipped byte.
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

std::string EncodeCp932(std::wstring_view in) {
    Iconv cd("CP932", "WCHAR_T");
    std::string out;
    out.reserve(in.size() * 2);
    for (wchar_t wc : in) {
        // ASCII is copied byte for byte without calling iconv.
        if (static_cast<uint32_t>(wc) < 0x80) {
            out += static_cast<char>(wc);
            continue;
        }
        // One character at a time, so that a non-ASCII character that iconv
        // maps onto ASCII (U+00A5 onto 0x5C) is refused as Windows refuses it.
        char buf[8];
        char* src = reinterpret_cast<char*>(&wc);
        size_t srcLeft = sizeof(wchar_t);
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        size_t r = iconv(cd.get(), &src, &srcLeft, &dst, &dstLeft);
        size_t n = sizeof buf - dstLeft;
        // A failed conversion, no output, or a single ASCII byte for a non-ASCII character all
        // give '?'.
        if (r == static_cast<size_t>(-1) || n == 0 || (n == 1 && static_cast<unsigned char>(buf[0]) < 0x80)) {
            out += '?';  // code page 932's default character
            // This resets the descriptor so that the next character starts from the initial state.
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        } else {
            out.append(buf, n);
        }
    }
    return out;
}

std::wstring Decode(std::string_view bytes, unsigned codePage) {
    // Natively, any code page other than 932 is treated as UTF-8.
    return codePage == CP_SHIFT_JIS ? DecodeCp932(bytes) : DecodeUtf8(bytes);
}

bool IsValid(std::string_view bytes, unsigned codePage) {
    bool valid = true;
    // The decoded text is discarded; only the flag is kept.
    if (codePage == CP_SHIFT_JIS) DecodeCp932(bytes, &valid);
    else DecodeUtf8(bytes, &valid);
    return valid;
}

std::string Encode(std::wstring_view text, unsigned codePage) {
    return codePage == CP_SHIFT_JIS ? EncodeCp932(text) : EncodeUtf8(text);
}

#endif

}  // namespace

std::wstring DecodeBytes(std::string_view bytes, unsigned codePage) { return Decode(bytes, codePage); }

std::string EncodeText(std::wstring_view text, unsigned codePage) { return Encode(text, codePage); }

bool IsValidInCodePage(std::string_view bytes, unsigned codePage) { return IsValid(bytes, codePage); }

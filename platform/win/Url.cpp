/*
 * Parses http and https addresses into TUri fields, writes them back out, and resolves references
 * against them. The constructor checks the scheme, splits the authority into user info, host and
 * port, then cuts off the fragment and query. SplitPath divides what remains into Path and
 * Document. Resolve reuses the constructor for absolute and "//" references; otherwise it copies
 * this address and replaces the query or the dot-cleaned path. Every parse failure goes through
 * BadAddress, which raises EHttpError with the reason and the address.
 */
#include "Url.h"

#include <cwctype>
#include <vector>

#include "CodePage.h"

namespace {

// Only ASCII letters are lowered; other characters stay as they are.
std::wstring Lower(std::wstring s) {
    for (auto& c : s)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return s;
}

[[noreturn]] void BadAddress(const std::wstring& address, const wchar_t* why) {
    throw EHttpError(L"アドレスが不正です (" + std::wstring(why) + L"): " + address);
}

bool IsHostChar(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'-' ||
           c == L'.' || c == L'_';
}

// RFC 3986, 5.2.4.
std::wstring RemoveDotSegments(std::wstring in) {
    std::wstring out;
    while (!in.empty()) {
        if (in.starts_with(L"../")) in.erase(0, 3);
        else if (in.starts_with(L"./")) in.erase(0, 2);
        else if (in.starts_with(L"/./")) in.erase(0, 2);
        else if (in == L"/.") in = L"/";
        else if (in.starts_with(L"/../") || in == L"/..") {
            in = in.size() == 3 ? L"/" : in.substr(3);
            // For "/a/b/../c": "/a" and "/b" go out, "/../c" becomes "/c" and cuts out back to
            // "/a", and the result is "/a/c".
            auto cut = out.rfind(L'/');
            // With no '/' left in out, all of out is dropped.
            out.erase(cut == std::wstring::npos ? 0 : cut);
        } else if (in == L"." || in == L"..") in.clear();
        else {
            auto next = in.find(L'/', in[0] == L'/' ? 1 : 0);
            out += in.substr(0, next);
            in.erase(0, next == std::wstring::npos ? in.size() : next);
        }
    }
    return out;
}

void SplitPath(TUri& uri, const std::wstring& path) {
    std::wstring p = path.empty() ? L"/" : path;
    // With no '/', npos+1 wraps to 0, so Path is empty and the whole text becomes Document. For
    // "/a/b.html", Path is "/a/" and Document is "b.html".
    auto slash = p.rfind(L'/');
    uri.Path = p.substr(0, slash + 1);
    uri.Document = p.substr(slash + 1);
}

}  // namespace

bool HasScheme(const std::wstring& reference) {
    auto colon = reference.find(L':');
    if (colon == std::wstring::npos || colon == 0) return false;
    // iswalpha may accept non-ASCII letters, so the first character is also held to ASCII.
    if (!std::iswalpha(reference[0]) || reference[0] > 0x7F) return false;
    for (size_t i = 1; i < colon; ++i) {
        wchar_t c = reference[i];
        // "./a:b" and "a/b:c" fail here or above, so they stay relative references.
        if (c > 0x7F || !(std::iswalnum(c) || c == L'+' || c == L'-' || c == L'.')) return false;
    }
    return true;
}

TUri::TUri(const std::wstring& address) {
    if (!HasScheme(address)) BadAddress(address, L"スキームがありません");
    auto colon = address.find(L':');
    Protocol = Lower(address.substr(0, colon));
    if (Protocol != L"http" && Protocol != L"https") BadAddress(address, L"http または https ではありません");
    if (address.compare(colon + 1, 2, L"//") != 0) BadAddress(address, L"サーバー名がありません");

    size_t start = colon + 3;
    // The authority ends at the first '/', '?' or '#'.
    size_t end = address.find_first_of(L"/?#", start);
    std::wstring authority = address.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    std::wstring rest = end == std::wstring::npos ? L"" : address.substr(end);

    // The last '@' splits off the user info, so an earlier '@' stays in the user part. The
    // password starts after the first ':'.
    auto at = authority.rfind(L'@');
    if (at != std::wstring::npos) {
        std::wstring user = authority.substr(0, at);
        auto sep = user.find(L':');
        Username = user.substr(0, sep);
        if (sep != std::wstring::npos) Password = user.substr(sep + 1);
        authority.erase(0, at + 1);
    }
    std::wstring port;
    if (authority.starts_with(L"[")) {
        auto close = authority.find(L']');
        if (close == std::wstring::npos) BadAddress(address, L"サーバー名が不正です");
        // A bracketed host keeps its brackets. Its inside may hold only ASCII hex digits, ':' and
        // '.'.
        Host = authority.substr(0, close + 1);
        std::wstring after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != L':') BadAddress(address, L"サーバー名が不正です");
            port = after.substr(1);
        }
        for (wchar_t c : Host.substr(1, Host.size() - 2))
            if (!(std::iswxdigit(c) || c == L':' || c == L'.') || c > 0x7F) BadAddress(address, L"サーバー名が不正です");
    } else {
        auto sep = authority.find(L':');
        Host = authority.substr(0, sep);
        if (sep != std::wstring::npos) port = authority.substr(sep + 1);
        // A plain host allows ASCII letters, digits, '-', '.' and '_', so a '%' escape or a
        // non-ASCII name is refused.
        for (wchar_t c : Host)
            if (!IsHostChar(c)) BadAddress(address, L"サーバー名が不正です");
    }
    if (Host.empty()) BadAddress(address, L"サーバー名がありません");

    Port = DefaultPort();
    if (!port.empty()) {
        // At most five digits keeps value at 99999 or below. Then ":0" and ":65536" fail the range
        // check, while "h:" with nothing after keeps the default port.
        if (port.size() > 5) BadAddress(address, L"ポート番号が不正です");
        int value = 0;
        for (wchar_t c : port) {
            if (c < L'0' || c > L'9') BadAddress(address, L"ポート番号が不正です");
            value = value * 10 + (c - L'0');
        }
        if (value < 1 || value > 65535) BadAddress(address, L"ポート番号が不正です");
        Port = value;
    }

    // The fragment is cut first, so a '?' inside it stays in Bookmark.
    auto hash = rest.find(L'#');
    if (hash != std::wstring::npos) {
        Bookmark = rest.substr(hash + 1);
        rest.erase(hash);
    }
    auto question = rest.find(L'?');
    if (question != std::wstring::npos) {
        Params = rest.substr(question + 1);
        rest.erase(question);
    }
    SplitPath(*this, rest);
}

std::wstring TUri::URI() const {
    std::wstring s = Protocol + L"://" + Host;
    if (Port != DefaultPort()) s += L":" + std::to_wstring(Port);
    s += Path + Document;
    if (!Params.empty()) s += L"?" + Params;
    return s;
}

std::wstring TUri::RequestTarget() const {
    std::wstring raw = Path + Document;
    if (!Params.empty()) raw += L"?" + Params;
    static const wchar_t hex[] = L"0123456789ABCDEF";
    std::wstring out;
    // Works on UTF-8 bytes: a space becomes %20 and 'é' becomes %C3%A9. '%' counts as plain, so
    // escapes already present pass through unchanged.
    for (unsigned char b : ToUtf8(raw)) {
        bool plain = b > 0x20 && b < 0x7F && b != '"' && b != '<' && b != '>' && b != '\\' && b != '^' &&
                     b != '`' && b != '{' && b != '|' && b != '}';
        if (plain) out += static_cast<wchar_t>(b);
        else {
            out += L'%';
            out += hex[b >> 4];
            out += hex[b & 15];
        }
    }
    return out;
}

TUri TUri::Resolve(const std::wstring& reference) const {
    if (HasScheme(reference)) return TUri(reference);
    // The reference's fragment is dropped, and the result's Bookmark is cleared below.
    std::wstring ref = reference.substr(0, reference.find(L'#'));
    // A "//host/x" reference keeps this address's scheme.
    if (ref.starts_with(L"//")) return TUri(Protocol + L":" + ref);

    TUri result = *this;
    result.Bookmark.clear();
    // An empty reference, or one that is only a fragment, gives this address without its fragment.
    if (ref.empty()) return result;
    if (ref[0] == L'?') {
        result.Params = ref.substr(1);
        return result;
    }
    std::wstring refPath = ref, refQuery;
    auto question = ref.find(L'?');
    if (question != std::wstring::npos) {
        refPath = ref.substr(0, question);
        refQuery = ref.substr(question + 1);
    }
    // A nonempty ref not starting with '?' makes refPath nonempty. A relative path joins Path,
    // which ends with '/': Path "/a/b/" with "../c" gives "/a/c".
    SplitPath(result, RemoveDotSegments(refPath[0] == L'/' ? refPath : Path + refPath));
    // The reference's query replaces the old one, even when it is empty.
    result.Params = refQuery;
    return result;
}

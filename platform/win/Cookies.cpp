/*
 * Parses Set-Cookie header values into an in-memory jar and builds the Cookie header value for
 * later requests. Store splits the header at semicolons, takes the name and value, applies the
 * Domain, Path, Secure, Max-Age and Expires attributes, and replaces any cookie with the same
 * name, domain and path. HeaderFor filters that same list by expiry, scheme, host and path. Both
 * methods use FILETIME ticks (100 ns units) from NowUtc for expiry, so stored times and the
 * current time can be compared directly.
 */
#include "Cookies.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>

namespace {

// Strips only spaces and tabs. An all-blank string gives an empty result.
std::wstring Trim(const std::wstring& s) {
    auto b = s.find_first_not_of(L" \t");
    if (b == std::wstring::npos) return L"";
    auto e = s.find_last_not_of(L" \t");
    return s.substr(b, e - b + 1);
}

// Lowercases ASCII letters only; all other characters pass through unchanged.
std::wstring Lower(std::wstring s) {
    for (auto& c : s)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return s;
}

unsigned long long NowUtc() {
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

bool DomainMatches(const std::wstring& host, const std::wstring& domain) {
    if (host == domain) return true;
    return host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == L'.';
}

// A cookie path "/docs" matches "/docs" and "/docs/x" but not "/docsx". A cookie path ending in
// '/' matches any request path that starts with it.
bool PathMatches(const std::wstring& requestPath, const std::wstring& cookiePath) {
    if (!requestPath.starts_with(cookiePath)) return false;
    return requestPath.size() == cookiePath.size() || cookiePath.ends_with(L'/') ||
           requestPath[cookiePath.size()] == L'/';
}

// RFC 6265 5.1.4: the directory of the request path.
std::wstring DefaultPath(const TUri& uri) {
    const std::wstring& dir = uri.Path;
    // Drops the last character, so "/docs/" gives "/docs"; a path of one character or none gives
    // "/".
    if (dir.size() <= 1) return L"/";
    return dir.substr(0, dir.size() - 1);
}

}  // namespace

void TCookieJar::Store(const std::wstring& setCookie, const TUri& uri) {
    std::vector<std::wstring> parts;
    // Always pushes at least one part, so parts[0] exists even for an empty header; with no '=' it
    // is rejected below.
    for (size_t start = 0;;) {
        auto semi = setCookie.find(L';', start);
        parts.push_back(setCookie.substr(start, semi == std::wstring::npos ? std::wstring::npos : semi - start));
        if (semi == std::wstring::npos) break;
        start = semi + 1;
    }
    auto eq = parts[0].find(L'=');
    if (eq == std::wstring::npos) return;
    TCookie c;
    c.Name = Trim(parts[0].substr(0, eq));
    c.Value = Trim(parts[0].substr(eq + 1));
    // A cookie with an empty name is dropped.
    if (c.Name.empty()) return;
    std::wstring host = Lower(uri.Host);
    c.Domain = host;
    c.Path = DefaultPath(uri);
    bool expired = false;
    bool haveMaxAge = false;
    for (size_t i = 1; i < parts.size(); ++i) {
        auto aeq = parts[i].find(L'=');
        std::wstring name = Lower(Trim(parts[i].substr(0, aeq)));
        std::wstring value = aeq == std::wstring::npos ? L"" : Trim(parts[i].substr(aeq + 1));
        if (name == L"domain" && !value.empty()) {
            std::wstring d = Lower(value[0] == L'.' ? value.substr(1) : value);
            // A Domain that the request host does not match discards the whole cookie, not just
            // the attribute. A leading dot is stripped first, so ".example.com" is treated as
            // "example.com".
            if (!DomainMatches(host, d)) return;  // a server may not set cookies for others
            c.Domain = d;
            c.HostOnly = false;
        } else if (name == L"path" && value.starts_with(L"/")) {
            c.Path = value;
        } else if (name == L"secure") {
            c.Secure = true;
        } else if (name == L"max-age" && !value.empty()) {
            try {
                // A non-numeric value makes stoll throw; the empty catch ignores the attribute.
                // Zero or a negative value marks the cookie expired, which deletes any stored
                // match below. Seconds are capped at 2^32 and then scaled by 10^7 ticks per
                // second, so Max-Age=60 adds 600,000,000 ticks to now.
                long long seconds = std::stoll(value);
                haveMaxAge = true;
                if (seconds <= 0) expired = true;
                else c.ExpiresUtc = NowUtc() + static_cast<unsigned long long>(std::min(seconds, 1LL << 32)) * 10000000ULL;
            } catch (...) {
            }
        } else if (name == L"expires" && !haveMaxAge) {
            SYSTEMTIME st;
            FILETIME ft;
            if (WinHttpTimeToSystemTime(value.c_str(), &st) && SystemTimeToFileTime(&st, &ft)) {
                c.ExpiresUtc = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
                if (c.ExpiresUtc <= NowUtc()) expired = true;
            }
        }
    }
    // Any earlier cookie with the same name, domain and path is removed, even when the new one is
    // expired. A replaced cookie therefore moves to the end of the list.
    std::erase_if(FCookies, [&](const TCookie& o) { return o.Name == c.Name && o.Domain == c.Domain && o.Path == c.Path; });
    if (!expired) FCookies.push_back(std::move(c));
}

std::wstring TCookieJar::HeaderFor(const TUri& uri) const {
    std::wstring host = Lower(uri.Host);
    // Path matching uses the directory plus the document, for example "/docs/" + "a.html".
    std::wstring path = uri.Path + uri.Document;
    unsigned long long now = NowUtc();
    std::vector<const TCookie*> matching;
    for (const auto& c : FCookies) {
        // ExpiresUtc 0 marks a session cookie, which never expires here.
        if (c.ExpiresUtc != 0 && c.ExpiresUtc <= now) continue;
        if (c.Secure && !uri.IsSecure()) continue;
        // A host-only cookie needs an exact host match. A cookie with a Domain attribute also
        // matches subdomains.
        if (c.HostOnly ? host != c.Domain : !DomainMatches(host, c.Domain)) continue;
        if (!PathMatches(path, c.Path)) continue;
        matching.push_back(&c);
    }
    // Longer paths first, as RFC 6265 asks.
    std::stable_sort(matching.begin(), matching.end(),
                     [](const TCookie* a, const TCookie* b) { return a->Path.size() > b->Path.size(); });
    std::wstring header;
    for (const TCookie* c : matching) {
        if (!header.empty()) header += L"; ";
        header += c->Name + L"=" + c->Value;
    }
    return header;
}

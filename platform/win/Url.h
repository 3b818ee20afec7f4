// Addresses of the HTTP client: parsing, the canonical form that the client
// reports, resolution of redirect targets, and the request target on the wire.
#pragma once

#include <string>

#include "HttpErrors.h"

class TUri {
public:
    TUri() = default;
    // Parses an absolute http or https address; raises EHttpError otherwise.
    explicit TUri(const std::wstring& address);

    std::wstring Protocol;  // lower case: "http" or "https"
    std::wstring Username, Password;
    std::wstring Host;
    int Port = 0;           // the explicit port, or the scheme's default
    std::wstring Path;      // up to and including the last '/' of the path
    std::wstring Document;  // the path's last segment
    std::wstring Params;    // the query, without '?'
    std::wstring Bookmark;  // the fragment, without '#'

    bool IsSecure() const { return Protocol == L"https"; }
    int DefaultPort() const { return IsSecure() ? 443 : 80; }
    // Scheme, host, a port only when it is not the default, path, document and
    // query; never the user, the password or the fragment.
    std::wstring URI() const;
    // Path, document and query as sent in the request line, with every
    // character that may not appear there percent-encoded as UTF-8.
    std::wstring RequestTarget() const;
    // The address that a (possibly relative) reference names, seen from here.
    TUri Resolve(const std::wstring& reference) const;
};

// True when the text starts with a scheme ("name:"), so it is no relative reference.
bool HasScheme(const std::wstring& reference);

// Cookies that answers set, held in memory for the client's life and sent back
// with later requests that match them. Nothing is written to disk.
#pragma once

#include <string>
#include <vector>

#include "Url.h"

class TCookieJar {
public:
    // Takes one Set-Cookie header value of an answer to a request for uri.
    void Store(const std::wstring& setCookie, const TUri& uri);
    // The Cookie header value for a request to uri; empty when none matches.
    std::wstring HeaderFor(const TUri& uri) const;
    size_t Count() const { return FCookies.size(); }

private:
    struct TCookie {
        std::wstring Name, Value, Domain, Path;
        bool HostOnly = true, Secure = false;
        unsigned long long ExpiresUtc = 0;  // FILETIME ticks; 0 for a session cookie
    };
    std::vector<TCookie> FCookies;
};

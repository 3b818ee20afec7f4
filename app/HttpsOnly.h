// The tool fetches nothing but over https, and this is where that rule
// lives: the release address made https, the refusal of any other scheme at
// start-up, and the check the HTTP client makes of every address it is sent
// to, redirects included.
#pragma once

#include <string>

#include "HttpErrors.h"

class THttpClient;

// An address the client was not sent to, since it is not https.
class EHttpsRequired : public EHttpError {
public:
    EHttpsRequired(std::wstring address, std::wstring message)
        : EHttpError(std::move(message)), FAddress(std::move(address)) {}
    // The address refused, resolved.
    const std::wstring& Address() const noexcept { return FAddress; }

private:
    std::wstring FAddress;
};

// One that a redirect named, or the Location followed by hand after a 302.
class EHttpRedirectRefused : public EHttpsRequired {
public:
    explicit EHttpRedirectRefused(std::wstring address)
        : EHttpsRequired(address, L"https でないアドレスへの転送は拒否しました: " + address) {}
};

// The release address from the target's version string: cleaned as every
// version string is, and then "http:" in any letter case made "https:", so
// that no spelling of it goes out as plain HTTP.
std::wstring ReleaseAddress(const std::wstring& VersionString);

// Why the address may not be fetched, naming it; empty for an https address
// (its scheme in any letter case).
std::wstring HttpsRefusal(const std::wstring& Address);

// Makes the client refuse every address that is not https before anything
// is sent there: a redirect's with EHttpRedirectRefused, any other with
// EHttpsRequired and the text of HttpsRefusal.
void RequireHttps(THttpClient& Http);

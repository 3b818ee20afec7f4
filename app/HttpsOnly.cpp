/*
 * Keeps every request on https. RequireHttps installs a hook that runs HttpsRefusal on each target
 * before anything is sent. A refused redirect gets its own exception.
 */
#include "HttpsOnly.h"

#include "Exceptions.h"
#include "HttpClient.h"
#include "kvlib.h"

namespace {

bool IsHttps(const std::wstring& address) {
    static const std::wstring https = L"https:";
    if (address.size() < https.size()) return false;
    for (size_t i = 0; i < https.size(); ++i) {
        wchar_t c = address[i];
        // Folds ASCII letters only, so "HTTPS:" and "Https:" pass.
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != https[i]) return false;
    }
    return true;
}

}  // namespace

std::wstring ReleaseAddress(const std::wstring& VersionString) {
    return ReplaceHttpWithHttps(CleanVersionString(VersionString), true);
}

std::wstring HttpsRefusal(const std::wstring& Address) {
    if (IsHttps(Address)) return {};
    return FormatText(L"最新アプリ場所 %s は https のアドレスではありません", {Address});
}

void RequireHttps(THttpClient& Http) {
    Http.OnRequestTarget = [](const TUri& target, bool redirected) {
        const std::wstring address = target.URI();
        const std::wstring refusal = HttpsRefusal(address);
        if (refusal.empty()) return;
        // Checked first, so that a refused redirect can be told apart from a refused starting
        // address.
        if (redirected) throw EHttpRedirectRefused(address);
        throw EHttpsRequired(address, refusal);
    };
}

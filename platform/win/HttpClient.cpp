/*
 * Carries out THttpClient's requests over WinHTTP. Head, HeadLocation and Get resolve the address
 * with Target and hand it to DoRequest, which loops over redirects. Each hop goes through Send: it
 * opens the session on the first call and keeps it until Disconnect, opens fresh connect and
 * request handles, adds the headers and cookies, and stores every Set-Cookie of the answer.
 * DoRequest then records ResponseCode, Response and FAnswerUrl, raises on a non-2xx status, or
 * passes a GET's body to ReadBody. ReadBody streams the body into the caller's stream, reports
 * progress and repaints windows between blocks; failures become EHttpError through RaiseLastError.
 */
#include "HttpClient.h"

#include <windows.h>
#include <winhttp.h>

#include <vector>

#include "Handles.h"
#include "PaintPump.h"
#include "ScopeExit.h"

namespace {

using THInternet = TUniqueHandle<TNullableTraits<HINTERNET, WinHttpCloseHandle>>;

// Bytes asked for per WinHttpReadData call (256 KiB), which is also the size of the buffer.
constexpr DWORD kReadBlock = 256 * 1024;
// Least time in ms between two paint pumps while a body is read.
constexpr ULONGLONG kPumpIntervalMs = 30;
// WinHTTP under Wine ends a body at 2^31-1 bytes as if it were complete.
constexpr int64_t kStackBodyLimit = 2147483647;

// Also searches winhttp.dll's message table when that module is loaded, so WinHTTP codes get text
// too; trailing CR, LF and spaces are cut so the text fits inside parentheses.
std::wstring SystemText(DWORD code) {
    wchar_t* text = nullptr;
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    HMODULE winhttp = GetModuleHandleW(L"winhttp.dll");
    if (winhttp) flags |= FORMAT_MESSAGE_FROM_HMODULE;
    DWORD n = FormatMessageW(flags, winhttp, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring s = n ? std::wstring(text, n) : L"";
    LocalFree(text);
    while (!s.empty() && (s.back() == L'\n' || s.back() == L'\r' || s.back() == L' ')) s.pop_back();
    return s;
}

// A fixed message for each group of WinHTTP errors the user can act on, and one generic message
// for every other code.
std::wstring Describe(DWORD code) {
    switch (code) {
    case ERROR_WINHTTP_TIMEOUT: return L"サーバーの応答が時間切れになりました";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return L"サーバー名を解決できません";
    case ERROR_WINHTTP_CANNOT_CONNECT: return L"サーバーに接続できません";
    case ERROR_WINHTTP_CONNECTION_ERROR: return L"サーバーとの接続が切れました";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: return L"サーバーの応答が不正です";
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE: return L"サーバーと安全に接続できません (証明書または TLS)";
    default: return L"通信に失敗しました";
    }
}

[[noreturn]] void RaiseLastError(const TUri& uri) {
    // Read first, before SystemText's own calls can change the thread's last error.
    DWORD code = GetLastError();
    std::wstring text = SystemText(code);
    // Gives "<description> (<code> <system text>): <address>", and the code is also kept in the
    // exception.
    throw EHttpError(Describe(code) + L" (" + std::to_wstring(code) + (text.empty() ? L"" : L" " + text) + L"): " + uri.URI(),
                     code);
}

// The first call, with no buffer, only asks for the size: only ERROR_INSUFFICIENT_BUFFER means the
// header exists, and a missing header returns false with value untouched. Index picks the
// occurrence of a repeated header.
bool QueryText(HINTERNET request, DWORD info, std::wstring& value, DWORD index = 0) {
    DWORD bytes = 0;
    WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &bytes, &index);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1);
    if (!WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, buffer.data(), &bytes, &index)) return false;
    value.assign(buffer.data(), bytes / sizeof(wchar_t));
    return true;
}

// Content-Length as the answer wrote it: digits only, at most 2^63 - 1.
int64_t ParseContentLength(const std::wstring& text) {
    // The digits between leading and trailing blanks; an empty or all-blank value gives -1.
    size_t b = text.find_first_not_of(L" \t"), e = text.find_last_not_of(L" \t");
    if (b == std::wstring::npos) return -1;
    int64_t value = 0;
    for (size_t i = b; i <= e; ++i) {
        wchar_t c = text[i];
        if (c < L'0' || c > L'9') return -1;
        // The check comes before the multiplication, so "9223372036854775807" parses but
        // "9223372036854775808" gives -1 instead of overflowing.
        if (value > (INT64_MAX - (c - L'0')) / 10) return -1;
        value = value * 10 + (c - L'0');
    }
    return value;
}

TDateTimeParts LastModifiedLocal(HINTERNET request) {
    SYSTEMTIME utc, local;
    DWORD bytes = sizeof(utc), index = 0;
    // WinHTTP parses the date into UTC; a missing or unreadable header gives kZeroDateTime.
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_LAST_MODIFIED | WINHTTP_QUERY_FLAG_SYSTEMTIME,
                             WINHTTP_HEADER_NAME_BY_INDEX, &utc, &bytes, &index))
        return kZeroDateTime;
    // Converted with the current time zone's rules.
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return kZeroDateTime;
    return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}

// The result of WinHttpSetOption is not checked.
void SetDword(HINTERNET h, DWORD option, DWORD value) { WinHttpSetOption(h, option, &value, sizeof(value)); }

}  // namespace

std::wstring IfRangeValidator(const std::wstring& ETag, const std::wstring& LastModified) {
    // A date may stand in only where there is no entity tag at all.
    if (ETag.empty()) return LastModified;
    // E.g. ETag W/"a1" gives empty (no continuation); an empty ETag passes Last-Modified on, which
    // may itself be empty.
    return ETag.starts_with(L"W/") ? std::wstring() : ETag;
}

struct THttpClient::TSession {
    THInternet Handle;
};

struct THttpClient::TExchange {
    THInternet Connect, Request;
    DWORD Status = 0;
};

THttpClient::THttpClient() = default;
THttpClient::~THttpClient() = default;

void THttpClient::Disconnect() { FSession.reset(); }

TUri THttpClient::Target(const std::wstring& address) const {
    return HasScheme(address) || FAnswerUrl.Host.empty() ? TUri(address) : FAnswerUrl.Resolve(address);
}

void THttpClient::Head(const std::wstring& address) { DoRequest(L"HEAD", Target(address), false, nullptr); }

void THttpClient::HeadLocation() { DoRequest(L"HEAD", Target(Response.Location), true, nullptr); }

void THttpClient::Get(const std::wstring& address, TStream& stream) {
    DoRequest(L"GET", Target(address), false, &stream);
}

THttpClient::TExchange THttpClient::Send(const wchar_t* verb, const TUri& target, const std::wstring& extraHeaders) {
    // One session, without a proxy, serves every request until Disconnect.
    if (!FSession) {
        // The user agent goes with each request's own headers.
        THInternet session(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                       WINHTTP_NO_PROXY_BYPASS, 0));
        if (!session) RaiseLastError(target);
        DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | 0x00002000 /* TLS 1.3 */;
        // Where the system rejects the TLS 1.3 flag, TLS 1.2 alone is set; if that also fails, the
        // call raises.
        if (!WinHttpSetOption(session.Get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof(protocols))) {
            protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
            if (!WinHttpSetOption(session.Get(), WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof(protocols)))
                RaiseLastError(target);
        }
        // Set only after the options succeeded, so a failure leaves no session and the next
        // request tries again.
        FSession = std::make_unique<TSession>();
        FSession->Handle = std::move(session);
    }

    TExchange x;
    // WinHttpConnect takes an IPv6 literal without brackets: "[::1]" becomes "::1".
    std::wstring host = target.Host.starts_with(L"[") ? target.Host.substr(1, target.Host.size() - 2) : target.Host;
    x.Connect.Reset(WinHttpConnect(FSession->Handle.Get(), host.c_str(), static_cast<INTERNET_PORT>(target.Port), 0));
    if (!x.Connect) RaiseLastError(target);
    // RequestTarget is sent exactly as built; WinHTTP escapes nothing.
    DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
    if (target.IsSecure()) flags |= WINHTTP_FLAG_SECURE;
    x.Request.Reset(WinHttpOpenRequest(x.Connect.Get(), verb, target.RequestTarget().c_str(), nullptr,
                                       WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags));
    if (!x.Request) RaiseLastError(target);
    HINTERNET request = x.Request.Get();
    // Redirects and cookies are ours: the status and limit rules and the
    // program-long jar need them. A connection that carried a body is not
    // reused: if the body ended early for us, the rest may still be on it.
    DWORD disabled = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS;
    if (std::wstring_view(verb) == L"GET") disabled |= WINHTTP_DISABLE_KEEP_ALIVE;
    SetDword(request, WINHTTP_OPTION_DISABLE_FEATURE, disabled);
    // The four limits are name resolution, connect, send and receive.
    WinHttpSetTimeouts(request, static_cast<int>(ConnectTimeout), static_cast<int>(ConnectTimeout),
                       static_cast<int>(ReadTimeout), static_cast<int>(ReadTimeout));
    SetDword(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, ReadTimeout);

    std::wstring headers = L"Accept: " + Request.Accept + L"\r\nUser-Agent: " + Request.UserAgent + L"\r\n";
    std::wstring cookie = FCookies.HeaderFor(target);
    if (!cookie.empty()) headers += L"Cookie: " + cookie + L"\r\n";
    headers += extraHeaders;
    if (!WinHttpAddRequestHeaders(request, headers.c_str(), static_cast<DWORD>(headers.size()),
                                  WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE))
        RaiseLastError(target);
    if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
        RaiseLastError(target);
    if (!WinHttpReceiveResponse(request, nullptr)) RaiseLastError(target);

    DWORD size = sizeof(x.Status), index = 0;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &x.Status, &size, &index))
        RaiseLastError(target);
    std::wstring text;
    // Reads each Set-Cookie by index until none is left; the jar applies its rules against the
    // address asked for.
    for (DWORD i = 0; QueryText(request, WINHTTP_QUERY_SET_COOKIE, text, i); ++i) FCookies.Store(text, target);
    return x;
}

void THttpClient::DoRequest(const wchar_t* verb, TUri target, bool redirected, TStream* body) {
    // With RedirectMaximum 15, redirects are taken while followed is 0 to 13, so 14 are followed
    // and the 15th redirect answer ends the request.
    for (int followed = 0;;) {
        // A refusal raises here, before URL changes or anything is sent.
        if (OnRequestTarget) OnRequestTarget(target, redirected);
        URL = target;
        TExchange x = Send(verb, target, L"");
        HINTERNET request = x.Request.Get();
        ResponseCode = static_cast<int>(x.Status);
        FAnswerUrl = target;
        // Cleared for each answer, so headers of an earlier hop never stay on; a missing or
        // invalid Content-Length stays -1.
        Response = THttpResponse{};
        QueryText(request, WINHTTP_QUERY_LOCATION, Response.Location);
        Response.LastModified = LastModifiedLocal(request);
        std::wstring text;
        if (QueryText(request, WINHTTP_QUERY_CONTENT_LENGTH, text)) Response.ContentLength = ParseContentLength(text);

        DWORD status = x.Status;
        // A 304, or a 3xx without Location, is no redirect and fails at the status check below.
        bool redirect = HandleRedirects && status / 100 == 3 && status != 304 && !Response.Location.empty();
        if (redirect && followed + 1 < RedirectMaximum) {
            ++followed;
            target = target.Resolve(Response.Location);
            redirected = true;
            continue;
        }
        // Even for GET the body is not read and the stream is left as it was.
        if (redirect) return;  // the limit makes this answer the request's answer
        if (status / 100 != 2) {
            std::wstring reason;
            QueryText(request, WINHTTP_QUERY_STATUS_TEXT, reason);
            throw EHttpProtocolException(ResponseCode, L"HTTP/1.1 " + std::to_wstring(status) + L" " + reason);
        }
        if (body) ReadBody(x, target, *body);
        return;
    }
}

void THttpClient::ReadBody(TExchange& exchange, const TUri& target, TStream& body) {
    // The trim below cuts the stream back to start plus the bytes received.
    const int64_t start = body.Position();
    const int64_t announced = Response.ContentLength;
    // The one early end that is no failure: WinHTTP's own limit. The rest is
    // asked for with a range request that names the same file, so it cannot
    // splice two versions. Any other early end fails the download.
    std::wstring ranges, etag, lastModified;
    QueryText(exchange.Request.Get(), WINHTTP_QUERY_ACCEPT_RANGES, ranges);
    QueryText(exchange.Request.Get(), WINHTTP_QUERY_ETAG, etag);
    QueryText(exchange.Request.Get(), WINHTTP_QUERY_LAST_MODIFIED, lastModified);
    const std::wstring validator = IfRangeValidator(etag, lastModified);
    // A continuation needs a body announced above WinHTTP's limit, byte ranges offered and a
    // usable validator.
    bool canContinue = announced > kStackBodyLimit && ranges == L"bytes" && !validator.empty();

    int64_t received = 0;
    // A body that ends early leaves the stream as long as what arrived.
    TScopeExit trim([&] {
        try {
            body.SetSize(start + received);
            body.SetPosition(start + received);
        } catch (...) {
            // the failure that ended the body is the one to report
        }
    });
    // Reserves only a positive announced length; with 0 or -1 the writes grow the stream.
    if (announced > 0) {
        body.SetSize(start + announced);
        body.SetPosition(start);
    }
    if (OnWorkBegin) OnWorkBegin(this, TWorkMode::wmRead, announced > 0 ? announced : 0);
    std::vector<char> buffer(kReadBlock);
    ULONGLONG lastPump = GetTickCount64();
    for (int64_t exchangeStart = 0;;) {
        DWORD got = 0;
        if (!WinHttpReadData(exchange.Request.Get(), buffer.data(), kReadBlock, &got)) RaiseLastError(target);
        if (got == 0) {
            // True only when this exchange itself gave exactly 2^31-1 bytes and more was
            // announced. E.g. with 3000000000 announced, the continuation asks bytes=2147483647-
            // and expects "bytes 2147483647-2999999999/3000000000".
            bool stackLimit = received - exchangeStart == kStackBodyLimit && received < announced;
            if (!stackLimit || !canContinue) break;
            exchangeStart = received;
            // The old request and connection are closed before Send opens new ones.
            exchange = TExchange{};
            std::wstring range = L"Range: bytes=" + std::to_wstring(received) + L"-\r\nIf-Range: " + validator + L"\r\n";
            exchange = Send(L"GET", target, range);
            std::wstring contentRange;
            QueryText(exchange.Request.Get(), WINHTTP_QUERY_CONTENT_RANGE, contentRange);
            std::wstring expected = L"bytes " + std::to_wstring(received) + L"-" + std::to_wstring(announced - 1) +
                                    L"/" + std::to_wstring(announced);
            // Any other answer, such as a full 200 after a failed If-Range, stops the reading, and
            // the length check below then raises.
            if (exchange.Status != 206 || contentRange != expected) break;
            continue;
        }
        body.WriteBuffer(buffer.data(), got);
        received += got;
        if (OnWork) OnWork(this, TWorkMode::wmRead, received);
        if (GetTickCount64() - lastPump >= kPumpIntervalMs) {
            PumpPaintMessages();
            lastPump = GetTickCount64();
        }
    }
    // An answer without a length (-1) is taken as complete whatever arrived.
    if (announced >= 0 && received != announced)
        throw EHttpError(L"本文が途中で切れました (" + std::to_wstring(received) + L" / " +
                         std::to_wstring(announced) + L" バイト): " + target.URI());
    // On success the stream ends exactly at the last byte written.
    trim.Release();
}

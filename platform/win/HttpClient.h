// Our HTTP client over WinHTTP: HEAD and GET (into a stream) with redirects
// followed by the client itself, cookies kept for the client's life, TLS with
// the system's certificate and host-name checks (TLS 1.2 at least), and a time
// limit per connect and per receive. It runs on the calling (window) thread;
// between reads of a body it lets that thread repaint its windows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Components.h"
#include "Cookies.h"
#include "FileSystem.h"
#include "HttpErrors.h"
#include "Streams.h"
#include "Url.h"

enum class TWorkMode { wmRead, wmWrite };
using TWorkBeginEvent = std::function<void(TObject* ASender, TWorkMode AWorkMode, int64_t AWorkCountMax)>;
using TWorkEvent = std::function<void(TObject* ASender, TWorkMode AWorkMode, int64_t AWorkCount)>;

// 30 December 1899, 00:00: the date of an answer without Last-Modified.
inline constexpr TDateTimeParts kZeroDateTime{1899, 12, 30, 0, 0, 0};

struct THttpRequestHeaders {
    std::wstring Accept = L"text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
    std::wstring UserAgent = L"Mozilla/3.0 (compatible; Indy Library)";
};

// Headers of the last answer received.
struct THttpResponse {
    std::wstring Location;
    TDateTimeParts LastModified = kZeroDateTime;  // local time
    int64_t ContentLength = -1;                   // -1 when the answer gives none
};

// What the If-Range of a continuation may name, from the first answer's
// ETag and Last-Modified as sent: a strong ETag; Last-Modified only when the
// answer has no ETag; empty otherwise (a weak ETag does not promise the same
// bytes, and a date must not stand in for an entity tag).
std::wstring IfRangeValidator(const std::wstring& ETag, const std::wstring& LastModified);

// The work events pass the client itself as ASender.
class THttpClient : public TComponent {
public:
    THttpClient();
    ~THttpClient() override;
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    bool HandleRedirects = false;
    // Called with each address before a request is sent there: the address
    // of each Head and Get, then every redirect followed and the Location of
    // HeadLocation (Redirected true for these). It refuses an address by
    // raising: the request ends with that exception and nothing is sent there.
    std::function<void(const TUri& Target, bool Redirected)> OnRequestTarget;
    int RedirectMaximum = 15;  // an answer that would be this redirect is the request's answer
    unsigned ConnectTimeout = 30000;  // ms, per connection attempt
    unsigned ReadTimeout = 30000;     // ms, per send and per receive
    THttpRequestHeaders Request;
    TWorkBeginEvent OnWorkBegin;
    TWorkEvent OnWork;

    // Sends HEAD. Returns when the last answer is 2xx (or the redirect limit
    // ends the request); raises EHttpProtocolException for any other status,
    // EHttpError when no usable answer arrives. A relative address (such as a
    // Location) is taken relative to the address of the last answer.
    void Head(const std::wstring& address);
    // Sends HEAD to the Location of the last answer, relative to that answer's
    // address. That is following a redirect, for OnRequestTarget too.
    void HeadLocation();
    // Sends GET and writes a 2xx answer's body into the stream from its
    // position. An announced length is reserved in the stream first; on any
    // failure the stream is cut back to the bytes written. A body shorter than
    // announced, or broken, raises EHttpError: nothing is asked for again,
    // except where WinHTTP itself ends a body at 2^31-1 bytes (see ReadBody).
    void Get(const std::wstring& address, TStream& stream);
    // Closes the connections; cookies stay.
    void Disconnect();

    int ResponseCode = 0;  // status of the last answer received
    THttpResponse Response;
    TUri URL;              // address of the last request sent
    const TCookieJar& Cookies() const { return FCookies; }

private:
    struct TSession;
    struct TExchange;
    TUri Target(const std::wstring& address) const;
    void DoRequest(const wchar_t* verb, TUri target, bool redirected, TStream* body);
    TExchange Send(const wchar_t* verb, const TUri& target, const std::wstring& extraHeaders);
    void ReadBody(TExchange& exchange, const TUri& target, TStream& body);
    TCookieJar FCookies;
    TUri FAnswerUrl;  // address whose answer came last
    std::unique_ptr<TSession> FSession;
};

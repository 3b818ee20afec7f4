// THttpClient against the local HTTPS test server: status and redirect rules,
// answer headers, the body into a stream with progress, failures, TLS checks,
// the addresses it is sent to vetted, and the tool's https-only rule on it.
#include <gtest/gtest.h>

#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <functional>

#include "CaseNames.h"
#include "HttpClient.h"
#include "HttpsOnly.h"
#include "Raises.h"
#include "Url.h"
#include "http_test_support.h"

namespace {

// ---- addresses (no server needed) ----

struct UriCase {
    const wchar_t* address;
    const wchar_t* uri;
    const wchar_t* document;
    friend void PrintTo(const UriCase& c, std::ostream* out) { *out << ToUtf8(c.address); }
};

class UriForm : public testing::TestWithParam<UriCase> {};

// URI() rebuilds the address in normal form; Document is the last path segment, without the query.
TEST_P(UriForm, ShowsPortOnlyWhenNotDefaultAndNeverUserOrFragment) {
    TUri uri(GetParam().address);
    EXPECT_EQ(uri.URI(), GetParam().uri);
    EXPECT_EQ(uri.Document, GetParam().document);
}

// Cases: default ports 443 and 80 drop out, the scheme is lowered, user and fragment vanish, a
// query is kept, a slash inside the query does not move Document, and a path ending in a slash or
// a bare host leaves Document empty.
INSTANTIATE_TEST_SUITE_P(
    Addresses, UriForm,
    testing::Values(UriCase{L"https://example.com/a/b/app.zip", L"https://example.com/a/b/app.zip", L"app.zip"},
                    UriCase{L"HTTPS://example.com:443/app.zip", L"https://example.com/app.zip", L"app.zip"},
                    UriCase{L"http://example.com:80/app.zip", L"http://example.com/app.zip", L"app.zip"},
                    UriCase{L"https://example.com:8443/x/app.zip", L"https://example.com:8443/x/app.zip", L"app.zip"},
                    UriCase{L"https://user:pw@example.com/app.zip#frag", L"https://example.com/app.zip", L"app.zip"},
                    UriCase{L"https://example.com/dl/get.php?f=a/b.zip", L"https://example.com/dl/get.php?f=a/b.zip", L"get.php"},
                    UriCase{L"https://example.com", L"https://example.com/", L""},
                    UriCase{L"https://example.com/files/", L"https://example.com/files/", L""}), CaseName());

struct ResolveCase {
    const wchar_t* reference;
    const wchar_t* uri;
    friend void PrintTo(const ResolveCase& c, std::ostream* out) { *out << "\"" << ToUtf8(c.reference) << "\""; }
};

class UriResolve : public testing::TestWithParam<ResolveCase> {};

TEST_P(UriResolve, FollowsReferenceRules) {
    // The base carries a non-default port and a query, so each case shows which of them a
    // reference keeps.
    TUri base(L"https://example.com:8443/a/b/c.zip?q=1");
    EXPECT_EQ(base.Resolve(GetParam().reference).URI(), GetParam().uri);
}

// Climbing past the root stops at the root, a scheme-relative reference keeps https but takes its
// own host and no port, a lone query keeps the base path, a fragment is dropped, and an empty
// reference gives the base as it is.
INSTANTIATE_TEST_SUITE_P(
    References, UriResolve,
    testing::Values(ResolveCase{L"d.zip", L"https://example.com:8443/a/b/d.zip"},
                    ResolveCase{L"../x/d.zip", L"https://example.com:8443/a/x/d.zip"},
                    ResolveCase{L"../../../../d.zip", L"https://example.com:8443/d.zip"},
                    ResolveCase{L"/root/d.zip?v=2", L"https://example.com:8443/root/d.zip?v=2"},
                    ResolveCase{L"//cdn.example.net/d.zip", L"https://cdn.example.net/d.zip"},
                    ResolveCase{L"http://other.example/d.zip", L"http://other.example/d.zip"},
                    ResolveCase{L"?q=2", L"https://example.com:8443/a/b/c.zip?q=2"},
                    ResolveCase{L"./d.zip#part", L"https://example.com:8443/a/b/d.zip"},
                    ResolveCase{L"", L"https://example.com:8443/a/b/c.zip?q=1"}), CaseName());

class BadAddress : public testing::TestWithParam<const wchar_t*> {};

TEST_P(BadAddress, IsRefusedBeforeAnyRequest) {
    THttpClient http;
    EXPECT_THROW(http.Head(GetParam()), EHttpError);
    // ResponseCode still 0 shows that no request went out.
    EXPECT_EQ(http.ResponseCode, 0);
}

// Refused: another scheme, no host, ports 0 and 65536, a non-numeric port, a relative name, a
// space in the host and an empty string.
INSTANTIATE_TEST_SUITE_P(Addresses, BadAddress,
                         testing::Values(L"ftp://example.com/app.zip", L"https:///app.zip", L"https://example.com:0/a",
                                         L"https://example.com:65536/a", L"https://example.com:8x/a",
                                         L"app.zip", L"https://exa mple.com/a", L""), CaseName());

TEST(UriRequestTarget, EncodesWhatMayNotStandInTheRequestLine) {
    TUri uri(L"https://example.com/new files/アプリ.zip?name=a b");
    // Spaces become %20 in path and query, and each UTF-8 byte of the non-ASCII name is
    // percent-encoded.
    EXPECT_EQ(uri.RequestTarget(), L"/new%20files/%E3%82%A2%E3%83%97%E3%83%AA.zip?name=a%20b");
}

// ---- HEAD: statuses, redirects, answer headers ----

struct HeadCase {
    const char* name;
    std::string path;             // below the server's base; {tag} is replaced
    bool raises;
    int code;                     // ResponseCode afterwards
    std::string finalPath;        // URL.URI below the base; empty: unchecked
    // -1 when the answer carries no length.
    int64_t contentLength;
    TDateTimeParts lastModified;  // TZ=Asia/Tokyo
    friend void PrintTo(const HeadCase& c, std::ostream* out) { *out << c.name; }
};

// The server's Last-Modified in Tokyo time, nine hours ahead of GMT.
const TDateTimeParts kServerDate{1994, 11, 15, 17, 12, 31};  // 08:12:31 GMT

class Head : public testing::TestWithParam<HeadCase> {};

TEST_P(Head, ReportsStatusAddressAndHeaders) {
    const HeadCase& c = GetParam();
    // A fresh tag keeps this case's lines in the server log apart from every other case's.
    std::string tag = UniqueTag();
    THttpClient http;
    http.HandleRedirects = true;
    std::wstring address = ServerBase() + FromUtf8(ReplaceAll(c.path, "{tag}", tag));
    if (c.raises) EXPECT_THROW(http.Head(address), EHttpError);
    else EXPECT_NO_THROW(http.Head(address));
    EXPECT_EQ(http.ResponseCode, c.code);
    if (!c.finalPath.empty()) {
        EXPECT_EQ(http.URL.URI(), ServerBase() + FromUtf8(ReplaceAll(c.finalPath, "{tag}", tag)));
    }
    // The headers are compared only after a success; after a failure their values are not checked.
    if (!c.raises) {
        EXPECT_EQ(http.Response.ContentLength, c.contentLength);
        const auto& lm = http.Response.LastModified;
        EXPECT_EQ(std::vector<int>({lm.Year, lm.Month, lm.Day, lm.Hour, lm.Minute, lm.Second}),
                  std::vector<int>({c.lastModified.Year, c.lastModified.Month, c.lastModified.Day,
                                    c.lastModified.Hour, c.lastModified.Minute, c.lastModified.Second}));
    }
}

// The loop case is followed fourteen times and then its 302 is returned as the answer, not raised;
// 304 fails like any other non-2xx; a redirect that fails, for want of a Location, a reachable
// server or a valid address, reports the status of that redirect.
INSTANTIATE_TEST_SUITE_P(
    Server, Head,
    testing::Values(
        HeadCase{"Plain", "/file/1234/{tag}/app.zip", false, 200, "/file/1234/{tag}/app.zip", 1234, kServerDate},
        HeadCase{"NoLastModified", "/nolm/55/{tag}/app.zip", false, 200, "", 55, kZeroDateTime},
        HeadCase{"NoContentLength", "/nolen/55/{tag}/app.zip", false, 200, "", -1, kServerDate},
        HeadCase{"ThreeGigabytes", "/huge/{tag}/app.zip", false, 200, "", 3000000000LL, kServerDate},
        HeadCase{"RedirectChain", "/redirect/302/3/file/10/{tag}/app_1.2.zip", false, 200,
                 "/file/10/{tag}/app_1.2.zip", 10, kServerDate},
        HeadCase{"RelativeLocation", "/to/307?u=../file/7/{tag}/rel.zip", false, 200, "/file/7/{tag}/rel.zip", 7,
                 kServerDate},
        HeadCase{"FourteenRedirectsThenTheAnswerStands", "/loop/0/{tag}", false, 302, "/loop/14/{tag}", 0,
                 kZeroDateTime},
        HeadCase{"NotFound", "/status/404/{tag}", true, 404, "/status/404/{tag}", 0, {}},
        HeadCase{"ServerError", "/status/500/{tag}", true, 500, "", 0, {}},
        HeadCase{"NotModifiedIsNoSuccess", "/status/304/{tag}", true, 304, "", 0, {}},
        HeadCase{"RedirectWithoutLocation", "/status/302/{tag}", true, 302, "", 0, {}},
        HeadCase{"UnreachableRedirectKeepsItsStatus", "/to/301?u=https://localhost:1/{tag}/app.zip", true, 301,
                 "", 0, {}},
        HeadCase{"RedirectToABadAddress", "/to/302?u=ftp://localhost/{tag}", true, 302, "", 0, {}}),
    CaseName());

TEST(HeadFailure, StatusFailureIsAProtocolExceptionWithTheCode) {
    THttpClient http;
    ExpectRaises<EHttpProtocolException>([&] { http.Head(ServerBase() + L"/status/404/" + FromUtf8(UniqueTag())); },
                                         [](const EHttpProtocolException& e) {
                                             // ErrorCode carries the HTTP status, and the message
                                             // names it.
                                             EXPECT_EQ(e.ErrorCode(), 404);
                                             EXPECT_NE(e.Message().find(L"404"), std::wstring::npos);
                                         });
}

TEST(HeadFailure, WithoutHandleRedirectsARedirectFails) {
    THttpClient http;
    // A client left as constructed does not follow the redirect; the 302 itself is raised and
    // stays in ResponseCode.
    EXPECT_THROW(http.Head(ServerBase() + L"/redirect/302/1/file/3/" + FromUtf8(UniqueTag())), EHttpProtocolException);
    EXPECT_EQ(http.ResponseCode, 302);
}

TEST(RequestHeaders, AcceptAndUserAgentAsGivenOnEveryHop) {
    std::string tag = UniqueTag();
    THttpClient http;
    http.HandleRedirects = true;
    http.Head(ServerBase() + L"/redirect/302/2/file/3/" + FromUtf8(tag) + L"/app.zip");
    auto log = ServerLog(tag);
    // Two redirects plus the final file make three requests, each checked below.
    ASSERT_EQ(log.size(), 3u);
    for (const auto& line : log) {
        EXPECT_EQ(line[0], "HEAD");
        // Server log columns as used here: 0 method, 1 path, 2 Accept, 3 User-Agent, 4 Cookie, 5
        // the listener.
        EXPECT_EQ(line[2], "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
        EXPECT_EQ(line[3], "Mozilla/3.0 (compatible; Indy Library)");
    }
}

TEST(Cookies, SentBackOnRedirectsAndLaterRequestsOnlyWherePathMatches) {
    std::string tag = UniqueTag();
    THttpClient http;
    http.HandleRedirects = true;
    // The first answer sets a cookie and redirects to a path that answers only when the cookie
    // comes with the request.
    http.Head(ServerBase() + L"/setcookie/needcookie/5/" + FromUtf8(tag) + L"/a.zip");
    EXPECT_EQ(http.ResponseCode, 200);
    http.Disconnect();  // cookies outlive the connection
    TBytesStream out;
    http.Get(ServerBase() + L"/needcookie/5/" + FromUtf8(tag) + L"/b.zip", out);
    EXPECT_EQ(out.Size(), 5);
    auto log = ServerLog(tag);
    ASSERT_EQ(log.size(), 3u);
    // The first request had no cookie to send; the redirect and the later GET on the same client
    // both carry it.
    EXPECT_EQ(log[0][4], "");
    EXPECT_EQ(log[1][4], "sid=s3cr3t");
    EXPECT_EQ(log[2][4], "sid=s3cr3t");

    THttpClient fresh;  // a new client starts without cookies
    EXPECT_THROW(fresh.Head(ServerBase() + L"/needcookie/5/" + FromUtf8(tag) + L"/c.zip"), EHttpProtocolException);
    // A client of its own has none, so the same kind of path answers 403.
    EXPECT_EQ(fresh.ResponseCode, 403);
}

// ---- GET: the body into a stream, with progress ----

struct Progress {
    // Counts the OnWorkBegin calls; max is the total it announces.
    int begins = 0;
    int64_t max = -1;
    // Stream size at OnWorkBegin shows whether the client sized the stream before the body.
    int64_t sizeAtBegin = -1;
    std::vector<int64_t> counts;
    // At each OnWork step: the size less the position, 0 when writing appends at the end.
    std::vector<int64_t> remaining;  // stream size - position at each step
    void Attach(THttpClient& http, TStream& stream) {
        http.OnWorkBegin = [this, &stream](TObject*, TWorkMode, int64_t m) {
            ++begins;
            max = m;
            sizeAtBegin = stream.Size();
        };
        http.OnWork = [this, &stream](TObject*, TWorkMode, int64_t n) {
            counts.push_back(n);
            remaining.push_back(stream.Size() - stream.Position());
        };
    }
};

struct GetCase {
    const char* name;
    std::string route;  // {size} and {tag} are replaced
    int64_t size;
    int64_t workMax;
    bool reserves;  // the stream is sized to the announced length before the body
    friend void PrintTo(const GetCase& c, std::ostream* out) { *out << c.name; }
};

class GetBody : public testing::TestWithParam<GetCase> {};

TEST_P(GetBody, WritesTheWholeBodyWithProgress) {
    const GetCase& c = GetParam();
    THttpClient http;
    TBytesStream out;
    const uint8_t prefix[3] = {'a', 'b', 'c'};
    // Three bytes already in the stream show that the body goes after them and leaves them
    // untouched.
    out.WriteBuffer(prefix, 3);  // the body goes after what the stream holds
    Progress p;
    p.Attach(http, out);
    std::string path = ReplaceAll(ReplaceAll(c.route, "{size}", std::to_string(c.size)), "{tag}", UniqueTag());
    http.Get(ServerBase() + FromUtf8(path), out);

    ASSERT_EQ(out.Size(), 3 + c.size);
    std::vector<uint8_t> body(out.Bytes().begin() + 3, out.Bytes().end());
    // -1 means every body byte matches the server's pattern at its offset.
    EXPECT_EQ(FirstPatternMismatch(body), -1);
    EXPECT_EQ(out.Bytes()[0], 'a');
    EXPECT_EQ(p.begins, 1);
    EXPECT_EQ(p.max, c.workMax);
    // With an announced length the stream is grown to prefix plus body before any byte arrives.
    EXPECT_EQ(p.sizeAtBegin, c.reserves ? 3 + c.size : 3);
    ASSERT_FALSE(p.counts.empty());
    EXPECT_GT(p.counts.size(), 1u) << "progress after each block, not once";
    // The last count equals the body size, so counts are the body bytes so far, the prefix not
    // included.
    EXPECT_EQ(p.counts.back(), c.size);
    for (size_t i = 0; i < p.counts.size(); ++i) {
        if (i) {
            EXPECT_GT(p.counts[i], p.counts[i - 1]);
        }
        // When the stream was sized first, the position walks through reserved bytes, so the
        // unwritten rest equals the bytes still to come.
        EXPECT_EQ(p.remaining[i], c.reserves ? c.size - p.counts[i] : 0);
    }
}

// Only the ContentLength route announces a length, so only it reports a maximum and reserves; the
// other two report 0.
INSTANTIATE_TEST_SUITE_P(Server, GetBody,
                         testing::Values(GetCase{"ContentLength", "/file/{size}/{tag}/app.zip", 3000000, 3000000, true},
                                         GetCase{"UntilClose", "/nolen/{size}/{tag}/app.zip", 3000000, 0, false},
                                         GetCase{"Chunked", "/chunked/{size}/{tag}/app.zip", 3000000, 0, false}),
                         CaseName());

TEST(GetBody, EmptyBodyCompletes) {
    THttpClient http;
    TBytesStream out;
    http.Get(ServerBase() + L"/file/0/" + FromUtf8(UniqueTag()) + L"/empty.zip", out);
    // A zero-length body finishes without error and leaves nothing in the stream.
    EXPECT_EQ(out.Size(), 0);
}

struct GetFailureCase {
    const char* name;
    std::string route;
    // Whatever is kept must be genuine body bytes from the start of the body.
    int64_t maxKept;  // the stream keeps at most this many bytes, all of the body
    int code;
    friend void PrintTo(const GetFailureCase& c, std::ostream* out) { *out << c.name; }
};

class GetFailure : public testing::TestWithParam<GetFailureCase> {};

TEST_P(GetFailure, RaisesAndKeepsOnlyTheBytesReceived) {
    const GetFailureCase& c = GetParam();
    THttpClient http;
    http.ReadTimeout = 1500;
    TBytesStream out;
    std::string tag = UniqueTag();
    std::string path = ReplaceAll(c.route, "{tag}", tag);
    auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(http.Get(ServerBase() + FromUtf8(path), out), EHttpError);
    // Even the server that stays silent for 20 must fail within ten seconds once the read timeout
    // runs out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(http.ResponseCode, c.code);
    EXPECT_LE(out.Size(), c.maxKept);
    // After a failure the position still sits at the end of what was kept.
    EXPECT_EQ(out.Position(), out.Size());
    EXPECT_EQ(FirstPatternMismatch(out.Bytes()), -1);
    // Exactly one request in the log: no retry, even when the server offers ranges.
    EXPECT_EQ(ServerLog(tag).size(), 1u) << "a failed GET is not asked for again";
}

// The cut routes announce 2000000 bytes and keep at most half; a silent server leaves no status
// (0); an error status writes nothing.
INSTANTIATE_TEST_SUITE_P(
    Server, GetFailure,
    testing::Values(GetFailureCase{"CutShort", "/short/2000000/{tag}/app.zip", 1000000, 200},
                    // The server offers the rest as a byte range of the same file: still a failure.
                    GetFailureCase{"CutShortThoughRangesAreOffered", "/cutrange/2000000/{tag}/app.zip", 1000000, 200},
                    GetFailureCase{"ErrorStatusWritesNothing", "/status/404/{tag}/app.zip", 0, 404},
                    GetFailureCase{"SilentServer", "/stall/20/{tag}", 0, 0},
                    GetFailureCase{"ServerFallsSilentInTheBody", "/stallbody/20/5000/{tag}", 10, 200}),
    CaseName());

// Wine 8's WinHTTP ends a chunked body that breaks off as if it were complete
// (and hands over the broken chunk's first bytes); Windows reports the error.
TEST(GetFailureOnWindows, BrokenChunkedBody) {
    // ntdll exports wine_get_version only under Wine, so its presence means Wine.
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        GTEST_SKIP() << "Wine's WinHTTP does not report a broken chunked body";
    THttpClient http;
    TBytesStream out;
    EXPECT_THROW(http.Get(ServerBase() + L"/brokenchunk/2000000/" + FromUtf8(UniqueTag()) + L"/app.zip", out), EHttpError);
    // Up to 5000 bytes past the million may come from the broken chunk before the error.
    EXPECT_LE(out.Size(), 1000000 + 5000);
}

// A stream that only counts, so a body past 2 GiB needs neither memory nor disk.
class TCountingStream : public TStream {
public:
    // Nothing is read back; the stream only receives.
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override {
        auto bytes = static_cast<const uint8_t*>(buffer);
        // One byte in every 4093 is checked against the pattern at its place in the whole body, so
        // a shifted or repeated block can show up without reading every byte.
        for (int32_t i = 0; i < count; i += 4093)
            if (bytes[i] != PatternByte(FPosition + i)) Mismatch = true;
        FPosition += count;
        // Size grows only when a write passes the end, so a size set beforehand stays.
        FSize = std::max(FSize, FPosition);
        return count;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        // soEnd counts from FSize, which includes a size set beforehand.
        FPosition = origin == TSeekOrigin::soBeginning ? offset : origin == TSeekOrigin::soCurrent ? FPosition + offset : FSize + offset;
        return FPosition;
    }
    int64_t GetSize() override { return FSize; }
    // Only the number is stored, so reserving over 2 GiB costs nothing.
    void SetSize(int64_t size) override { FSize = size; }
    bool Mismatch = false;

private:
    int64_t FPosition = 0, FSize = 0;
};

// WinHTTP under Wine ends this body at 2^31-1 bytes; the client asks for the
// rest as a byte range of the same file, the one early end it continues.
TEST(GetBody, PastTwoGibibytesCompletes) {
    // 2^31 + 123457 bytes, past what a signed 32-bit count holds.
    const int64_t size = (int64_t{1} << 31) + 123457;
    THttpClient http;
    TCountingStream out;
    Progress p;
    p.Attach(http, out);
    http.Get(ServerBase() + L"/file/" + std::to_wstring(size) + L"/" + FromUtf8(UniqueTag()) + L"/big.zip", out);
    EXPECT_EQ(out.Size(), size);
    EXPECT_EQ(out.Position(), size);
    EXPECT_FALSE(out.Mismatch);
    // The announced maximum and the final count both reach the full 64-bit size.
    EXPECT_EQ(p.max, size);
    EXPECT_EQ(p.counts.back(), size);
}

// The continuation names the bytes it continues only by a strong validator:
// a weak ETag may stand for other bytes of the same meaning, a date may not
// stand in for an entity tag the server sent, and without a validator the
// body ends as a cut one does.
struct ValidatorCase {
    const char* Name;
    const wchar_t* ETag;
    const wchar_t* LastModified;
    // The If-Range value that IfRangeValidator must return for this ETag and Last-Modified.
    const wchar_t* Sent;  // empty: nothing may be continued
    friend void PrintTo(const ValidatorCase& c, std::ostream* out) { *out << c.Name; }
};

class IfRange : public testing::TestWithParam<ValidatorCase> {};

TEST_P(IfRange, NamesOnlyAStrongValidator) {
    EXPECT_EQ(ToUtf8(IfRangeValidator(GetParam().ETag, GetParam().LastModified)), ToUtf8(GetParam().Sent));
}

// A strong ETag wins over a date; a weak ETag gives none even when a date came; a date alone is
// used; no validator gives none.
INSTANTIATE_TEST_SUITE_P(
    Continuation, IfRange,
    testing::Values(
        ValidatorCase{"StrongETagBeforeLastModified", L"\"v1\"", L"Tue, 15 Nov 1994 08:12:31 GMT", L"\"v1\""},
        ValidatorCase{"StrongETagAlone", L"\"v1\"", L"", L"\"v1\""},
        ValidatorCase{"WeakETagLeavesNoneThoughLastModifiedCame", L"W/\"v1\"", L"Tue, 15 Nov 1994 08:12:31 GMT",
                      L""},
        ValidatorCase{"WeakETagAloneIsNone", L"W/\"v1\"", L"", L""},
        ValidatorCase{"LastModifiedAlone", L"", L"Tue, 15 Nov 1994 08:12:31 GMT", L"Tue, 15 Nov 1994 08:12:31 GMT"},
        ValidatorCase{"NoneAtAll", L"", L"", L""}),
    CaseName());

// ---- every address vetted before a request goes there ----

// The first address of each request, each redirect and the Location followed
// by hand, in that order; a refusal ends the request before that address.
TEST(RequestTarget, EachIsVettedBeforeAnythingGoesThere) {
    std::string tag = UniqueTag();
    const std::wstring file = ServerBase() + L"/file/10/" + FromUtf8(tag) + L"/app.zip";
    THttpClient http;
    http.HandleRedirects = true;
    std::vector<std::string> seen;
    std::wstring refused;
    // Called before each request with the address and whether a redirect led there; a throw from
    // it ends the request before it is sent.
    http.OnRequestTarget = [&](const TUri& target, bool redirected) {
        seen.push_back(ToUtf8(target.URI()) + (redirected ? " (redirect)" : ""));
        if (target.URI() == refused) throw Exception(L"refused");
    };
    // Two redirects: the first address plus two marked hops make the first three entries.
    http.Head(ServerBase() + L"/redirect/302/2/file/10/" + FromUtf8(tag) + L"/app.zip");
    refused = file;
    TBytesStream out;
    // The GET is refused at its own first address, so it appears in seen but never in the server
    // log.
    EXPECT_THROW(http.Get(file, out), Exception);
    http.HandleRedirects = false;
    // Redirects off: the 302 is raised, and HeadLocation then offers its Location as a redirect,
    // which is the refused address.
    EXPECT_THROW(http.Head(ServerBase() + L"/to/302?u=../file/10/" + FromUtf8(tag) + L"/app.zip"),
                 EHttpProtocolException);
    EXPECT_THROW(http.HeadLocation(), Exception);
    const std::string base = ToUtf8(ServerBase());
    EXPECT_EQ(seen, (std::vector<std::string>{base + "/redirect/302/2/file/10/" + tag + "/app.zip",
                                             base + "/redirect/302/1/file/10/" + tag + "/app.zip (redirect)",
                                             ToUtf8(file) + " (redirect)", ToUtf8(file),
                                             base + "/to/302?u=../file/10/" + tag + "/app.zip",
                                             ToUtf8(file) + " (redirect)"}));
    std::vector<std::string> requests;
    for (const auto& line : ServerLog(tag)) requests.push_back(line[0] + " " + line[1]);
    // Only the four HEADs reached the server; the refused GET and the refused HeadLocation sent
    // nothing.
    EXPECT_EQ(requests, (std::vector<std::string>{"HEAD /redirect/302/2/file/10/" + tag + "/app.zip",
                                                  "HEAD /redirect/302/1/file/10/" + tag + "/app.zip",
                                                  "HEAD /file/10/" + tag + "/app.zip",
                                                  "HEAD /to/302?u=../file/10/" + tag + "/app.zip"}));
}

// ---- the tool's rule: never an address that is not https ----

// The address asked for is refused as the start-up refuses a release address.
TEST(HttpsOnly, APlainAddressIsNeverAskedFor) {
    for (bool get : {false, true}) {
        SCOPED_TRACE(get ? "GET" : "HEAD");
        std::string tag = UniqueTag();
        const std::wstring address =
            L"http://localhost:" + std::to_wstring(ServerPort("http")) + L"/file/10/" + FromUtf8(tag) + L"/app.zip";
        THttpClient http;
        // RequireHttps puts the tool's https-only rule on the client.
        RequireHttps(http);
        TBytesStream out;
        ExpectRaises<EHttpsRequired>(
            [&] {
                if (get) http.Get(address, out);
                else http.Head(address);
            },
            [&](const EHttpsRequired& e) {
                EXPECT_EQ(e.Address(), address);
                EXPECT_EQ(ToUtf8(e.Message()), ToUtf8(L"最新アプリ場所 " + address + L" は https のアドレスではありません"));
            });
        // No line for this tag: the refusal came before any connection.
        EXPECT_TRUE(ServerLog(tag).empty());
    }
}

struct RefusedCase {
    const char* name;
    const wchar_t* verb;
    std::string route;  // {plain}: the plain listener's port; {tag}
    std::string refused;  // the address named, below http://localhost:{plain}
    int code;
    friend void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }
};

class RedirectToPlainHttp : public testing::TestWithParam<RefusedCase> {};

TEST_P(RedirectToPlainHttp, IsRefusedAndNothingGoesThere) {
    const RefusedCase& c = GetParam();
    std::string tag = UniqueTag(), plain = std::to_string(ServerPort("http"));
    THttpClient http;
    http.HandleRedirects = true;
    RequireHttps(http);
    std::wstring address = ServerBase() + FromUtf8(ReplaceAll(ReplaceAll(c.route, "{plain}", plain), "{tag}", tag));
    std::wstring refused = L"http://localhost:" + FromUtf8(plain) + FromUtf8(ReplaceAll(c.refused, "{tag}", tag));
    TBytesStream out;
    ExpectRaises<EHttpRedirectRefused>(
        [&] {
            // The verb field picks the GET or HEAD call.
            if (std::wstring_view(c.verb) == L"GET") http.Get(address, out);
            else http.Head(address);
        },
        [&](const EHttpRedirectRefused& e) {
            EXPECT_EQ(e.Address(), refused);
            EXPECT_EQ(ToUtf8(e.Message()), ToUtf8(L"https でないアドレスへの転送は拒否しました: " + refused));
        });
    // ResponseCode holds the status of the answer whose Location pointed at plain http.
    EXPECT_EQ(http.ResponseCode, c.code);
    // The refused GET wrote no body.
    EXPECT_EQ(out.Size(), 0);
    // Every request that did arrive came in on the https listener.
    for (const auto& line : ServerLog(tag)) EXPECT_EQ(line[5], "https") << line[0] << " " << line[1];
}

// In the chain the third hop goes to plain http, so its 301 is reported; an upper-case HTTP scheme
// is refused like a lower-case one.
INSTANTIATE_TEST_SUITE_P(
    Server, RedirectToPlainHttp,
    testing::Values(RefusedCase{"Head301", L"HEAD", "/plain/301/file/10/{tag}/app.zip", "/file/10/{tag}/app.zip", 301},
                    RefusedCase{"Head302", L"HEAD", "/plain/302/file/10/{tag}/app.zip", "/file/10/{tag}/app.zip", 302},
                    RefusedCase{"Head307", L"HEAD", "/plain/307/file/10/{tag}/app.zip", "/file/10/{tag}/app.zip", 307},
                    RefusedCase{"Get301", L"GET", "/plain/301/file/10/{tag}/app.zip", "/file/10/{tag}/app.zip", 301},
                    RefusedCase{"Get302", L"GET", "/plain/302/file/10/{tag}/app.zip", "/file/10/{tag}/app.zip", 302},
                    RefusedCase{"Get307", L"GET", "/plain/307/file/10/{tag}/app.zip", "/file/10/{tag}/app.zip", 307},
                    RefusedCase{"LaterInAChain", L"GET", "/redirect/302/2/plain/301/file/10/{tag}/app.zip",
                                "/file/10/{tag}/app.zip", 301},
                    RefusedCase{"SchemeInUpperCase", L"HEAD", "/to/302?u=HTTP://localhost:{plain}/{tag}/app.zip",
                                "/{tag}/app.zip", 302}),
    CaseName());

struct FollowedCase {
    const char* name;
    bool httpsOnly;
    std::string route;     // {https}, {plain}: the listeners' ports; {tag}
    std::string listener;  // that served the body
    friend void PrintTo(const FollowedCase& c, std::ostream* out) { *out << c.name; }
};

class RedirectFollowed : public testing::TestWithParam<FollowedCase> {};

TEST_P(RedirectFollowed, ReachesTheFileWithHeadAndGet) {
    const FollowedCase& c = GetParam();
    std::string tag = UniqueTag();
    std::string route = ReplaceAll(ReplaceAll(ReplaceAll(c.route, "{https}", std::to_string(ServerPort("https"))), "{plain}",
                                        std::to_string(ServerPort("http"))),
                                "{tag}", tag);
    THttpClient http;
    http.HandleRedirects = true;
    // Without RequireHttps the client applies no scheme rule to redirects.
    if (c.httpsOnly) RequireHttps(http);
    http.Head(ServerBase() + FromUtf8(route));
    EXPECT_EQ(http.ResponseCode, 200);
    TBytesStream out;
    http.Get(ServerBase() + FromUtf8(route), out);
    EXPECT_EQ(out.Size(), 10);
    auto log = ServerLog(tag);
    // HEAD and GET each make the redirect and the file request; entries 1 and 3 are the two file
    // requests.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1][5], c.listener);
    EXPECT_EQ(log[3][5], c.listener);
}

INSTANTIATE_TEST_SUITE_P(
    Server, RedirectFollowed,
    testing::Values(FollowedCase{"Relative", true, "/to/301?u=../file/10/{tag}/app.zip", "https"},
                    FollowedCase{"AbsolutePath", true, "/to/307?u=/file/10/{tag}/app.zip", "https"},
                    FollowedCase{"SchemeRelative", true, "/to/302?u=//localhost:{https}/file/10/{tag}/app.zip", "https"},
                    FollowedCase{"AbsoluteHttps", true, "/to/302?u=https://localhost:{https}/file/10/{tag}/app.zip",
                                 "https"},
                    // The rule is the tool's: the client alone follows them.
                    FollowedCase{"PlainWhenNotAsked", false, "/plain/302/file/10/{tag}/app.zip", "http"}),
    CaseName());

// HeadLocation follows the last answer's Location by hand: the same rule.
struct LocationCase {
    const char* name;
    std::string route;  // answers 302 to a HEAD without redirects followed
    bool refused;
    friend void PrintTo(const LocationCase& c, std::ostream* out) { *out << c.name; }
};

class HeadLocation : public testing::TestWithParam<LocationCase> {};

TEST_P(HeadLocation, FollowsTheLastAnswerUnderTheSameRule) {
    const LocationCase& c = GetParam();
    std::string tag = UniqueTag();
    THttpClient http;
    RequireHttps(http);
    // The route answers 302 and redirects are not followed, so the HEAD is raised and the Location
    // stays for HeadLocation.
    EXPECT_THROW(http.Head(ServerBase() + FromUtf8(ReplaceAll(c.route, "{tag}", tag))), EHttpProtocolException);
    ASSERT_EQ(http.ResponseCode, 302);
    if (c.refused) {
        EXPECT_THROW(http.HeadLocation(), EHttpRedirectRefused);
        // A refused hop changes no status: the 302 stays.
        EXPECT_EQ(http.ResponseCode, 302);
    } else {
        http.HeadLocation();
        EXPECT_EQ(http.ResponseCode, 200);
        EXPECT_EQ(http.URL.URI(), ServerBase() + L"/file/10/" + FromUtf8(tag) + L"/app.zip");
    }
    auto log = ServerLog(tag);
    // A refused hop sends nothing; an allowed one adds one request, over https.
    ASSERT_EQ(log.size(), c.refused ? 1u : 2u);
    for (const auto& line : log) EXPECT_EQ(line[5], "https");
}

INSTANTIATE_TEST_SUITE_P(Server, HeadLocation,
                         testing::Values(LocationCase{"ToPlainHttp", "/plain/302/file/10/{tag}/app.zip", true},
                                         LocationCase{"RelativeStaysHttps", "/to/302?u=../file/10/{tag}/app.zip",
                                                      false}),
                         CaseName());

// ---- TLS ----

struct TlsCase {
    const char* name;
    std::string listener;
    const wchar_t* host;
    friend void PrintTo(const TlsCase& c, std::ostream* out) { *out << c.name; }
};

class TlsRefused : public testing::TestWithParam<TlsCase> {};

TEST_P(TlsRefused, FailsLikeAnyFailedRequest) {
    const TlsCase& c = GetParam();
    THttpClient http;
    http.HandleRedirects = true;
    std::wstring address = L"https://" + std::wstring(c.host) + L":" + std::to_wstring(ServerPort(c.listener)) +
                           L"/file/10/" + FromUtf8(UniqueTag()) + L"/app.zip";
    try {
        http.Head(address);
        // Reaching here means the handshake succeeded.
        FAIL() << "connected";
    } catch (const EHttpProtocolException&) {
        // An HTTP answer would also mean the TLS check was passed.
        FAIL() << "got an answer";
    } catch (const EHttpError& e) {
        // Any of these four WinHTTP secure errors counts as the refusal.
        EXPECT_TRUE(e.SystemError() == ERROR_WINHTTP_SECURE_FAILURE ||
                    e.SystemError() == ERROR_WINHTTP_SECURE_CHANNEL_ERROR ||
                    e.SystemError() == ERROR_WINHTTP_SECURE_INVALID_CA ||
                    e.SystemError() == ERROR_WINHTTP_SECURE_CERT_CN_INVALID)
            << e.SystemError();
    }
    EXPECT_EQ(http.ResponseCode, 0);
}

// The https listener is asked for by IP so its certificate name does not match; the other two
// listeners each fail on their own ground.
INSTANTIATE_TEST_SUITE_P(Server, TlsRefused,
                         testing::Values(TlsCase{"SelfSigned", "selfsigned", L"localhost"},
                                         TlsCase{"NameMismatch", "https", L"127.0.0.1"},
                                         TlsCase{"OlderThanTls12", "tls11", L"localhost"}),
                         CaseName());

TEST(Plain, HttpWithAnExplicitPortWorks) {
    THttpClient http;
    TBytesStream out;
    // ServerBase("http") gives the plain listener with its port; without RequireHttps the client
    // fetches over it.
    http.Get(ServerBase("http") + L"/file/100/" + FromUtf8(UniqueTag()) + L"/app.zip", out);
    EXPECT_EQ(out.Size(), 100);
    EXPECT_EQ(FirstPatternMismatch(out.Bytes()), -1);
}

}  // namespace

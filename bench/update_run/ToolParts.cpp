/*
 * Runs each of the tool's own steps alone and times it with Seconds. FetchWithClient keeps a
 * single client throughout: one untimed HEAD, a disconnect, then a timed HEAD followed by a GET to
 * the address that HEAD arrived at.
 */
#include "ToolParts.h"

#include <cstdint>

#include "BenchSupport.h"
#include "FileStream.h"
#include "HttpClient.h"
#include "HttpsOnly.h"
#include "ZipFiles.h"

namespace bench {

double ZipFolder(const std::wstring& archive, const std::wstring& folder) {
    auto start = Clock::now();
    ZipDirectory(archive, folder);
    return Seconds(start);
}

TFetchTimes FetchWithClient(const std::wstring& address, const std::wstring& file) {
    THttpClient http;
    RequireHttps(http);
    int64_t received = 0;
    // Only the last count reported is kept; if it is still zero at the end, the GET delivered
    // nothing.
    http.OnWork = [&received](TObject*, TWorkMode, int64_t count) { received = count; };
    // As the tool: a HEAD at start-up, closed, then the run's HEAD and GET.
    http.HandleRedirects = true;
    http.Head(address);
    http.Disconnect();
    auto start = Clock::now();
    http.Head(address);
    // After the HEAD, with redirects followed, URL holds the final address, so the GET goes
    // straight there.
    const std::wstring reached = http.URL.URI();
    auto getStart = Clock::now();
    {
        TFileStream stream(file, TFileMode::fmCreate);
        http.Get(reached, stream);
    }
    // Both times are taken before Disconnect, so closing the connection is not counted.
    TFetchTimes times{Seconds(start), Seconds(getStart)};
    http.Disconnect();
    if (received <= 0) Fail("nothing was received");
    return times;
}

double VerifyArchive(const std::wstring& archive) {
    auto start = Clock::now();
    // As the run checks it: into the folder it lies in, the tool's.
    const std::wstring folder = archive.substr(0, archive.find_last_of(L'\\') + 1);
    if (VerifyZipFile(archive, folder).FileCount() == 0) Fail("the archive holds no file");
    return Seconds(start);
}

double UnZipArchive(const std::wstring& archive, const std::wstring& folder) {
    auto start = Clock::now();
    UnZip(archive, folder);
    return Seconds(start);
}

}  // namespace bench

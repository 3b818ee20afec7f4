/*
 * Measures three floors with the bare libraries: zlib raw deflate of a file, zlib raw inflate of
 * an archive's first entry, and a WinHTTP GET into a file. Each function does its setup first
 * (opening the input, locating the entry's data, cracking the address, sending a HEAD) and only
 * then starts the clock, so the seconds returned cover the streaming work alone. The deflate and
 * inflate loops share one pattern: fill a kBlock input buffer, then call zlib repeatedly into a
 * kBlock output buffer that is overwritten each time, because the output is only timed and never
 * kept.
 */
#include "Floors.h"

#include <windows.h>
#include <winhttp.h>

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "BenchSupport.h"
#include "ZipSJIS.h"

namespace bench {

double DeflateFile(const std::wstring& file) {
    std::ifstream in(std::filesystem::path(file), std::ios::binary);
    if (!in) Fail("cannot open the file");
    auto start = Clock::now();
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> input(kBlock), output(kBlock);
    uLong crc = crc32(0, nullptr, 0);
    int flush = Z_NO_FLUSH;
    // The loop ends after the pass made with Z_FINISH; a file whose size is an exact multiple of
    // kBlock ends with one extra read of zero bytes, which fails the stream and so brings Z_FINISH
    // with empty input.
    while (flush != Z_FINISH) {
        in.read(reinterpret_cast<char*>(input.data()), static_cast<std::streamsize>(input.size()));
        z.next_in = input.data();
        z.avail_in = static_cast<uInt>(in.gcount());
        crc = crc32(crc, input.data(), z.avail_in);
        flush = in ? Z_NO_FLUSH : Z_FINISH;
        // A completely filled output buffer may mean deflate has more to give, so it is called
        // again until some room is left over.
        do {
            z.next_out = output.data();
            z.avail_out = static_cast<uInt>(output.size());
            deflate(&z, flush);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return Seconds(start);
}

// TZipFile is used only to read the first entry's offset, compressed size and CRC; the 30-byte
// local header is then read by hand, and its name and extra-field lengths (bytes 26 to 29,
// little-endian) are skipped to reach the data.
double InflateFirstEntry(const std::wstring& archive, bool withCrc) {
    TZipFile zip;
    zip.Open(archive, zmRead);
    TZipHeader entry = zip.FileInfo(0);
    zip.Close();
    std::ifstream in(std::filesystem::path(archive), std::ios::binary);
    unsigned char local[30];
    in.seekg(entry.LocalHeaderOffset);
    in.read(reinterpret_cast<char*>(local), 30);
    in.seekg(local[26] + (local[27] << 8) + local[28] + (local[29] << 8), std::ios::cur);

    auto start = Clock::now();
    z_stream z{};
    inflateInit2(&z, -15);
    std::vector<unsigned char> input(kBlock), output(kBlock);
    uLong crc = crc32(0, nullptr, 0);
    // Reads stop at the entry's compressed size, so bytes of any following entry or of the central
    // directory are never fed to inflate.
    uint64_t left = entry.CompressedSize;
    int status = Z_OK;
    while (left > 0 && status != Z_STREAM_END) {
        in.read(reinterpret_cast<char*>(input.data()), static_cast<std::streamsize>(std::min<uint64_t>(left, kBlock)));
        z.next_in = input.data();
        z.avail_in = static_cast<uInt>(in.gcount());
        // Zero bytes read while some are still expected means the file is shorter than its
        // directory says.
        if (z.avail_in == 0) Fail("archive cut short");
        left -= z.avail_in;
        do {
            z.next_out = output.data();
            z.avail_out = static_cast<uInt>(output.size());
            status = inflate(&z, Z_NO_FLUSH);
            // Z_BUF_ERROR is tolerated because inflate returns it when it can make no progress,
            // e.g. when the output buffer was filled exactly as the input ran out; only the other
            // negative codes are fatal.
            if (status < 0 && status != Z_BUF_ERROR) Fail("inflate failed");
            if (withCrc) crc = crc32(crc, output.data(), static_cast<uInt>(output.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    inflateEnd(&z);
    // The CRC is compared only when it was computed.
    if (withCrc && crc != entry.CRC32) Fail("CRC-32 does not match");
    return Seconds(start);
}

namespace {

// Owns one WinHTTP handle and closes it at scope exit; a null handle ends the program with the
// system error code, and copying is forbidden so that no handle is closed twice.
struct TInternet {
    HINTERNET Handle;
    explicit TInternet(HINTERNET h, const char* what) : Handle(h) {
        if (!h) Fail(std::string(what) + " failed: " + std::to_string(GetLastError()));
    }
    ~TInternet() { WinHttpCloseHandle(Handle); }
    TInternet(const TInternet&) = delete;
    TInternet& operator=(const TInternet&) = delete;
};

}  // namespace

// No redirects, no cookies, no progress: only what every download needs.
double WinHttpReadLoop(const std::wstring& address, const std::wstring& file) {
    // WinHttpCrackUrl copies the host and path into the local buffers, whose lengths it is given
    // here in characters.
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof(parts);
    wchar_t host[256], path[2048];
    parts.lpszHostName = host;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 2048;
    if (!WinHttpCrackUrl(address.c_str(), 0, 0, &parts)) Fail("not an address");

    TInternet session(WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, 0), "WinHttpOpen");
    TInternet connection(WinHttpConnect(session.Handle, host, parts.nPort, 0), "WinHttpConnect");
    DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
    // A HEAD first, as the tool sends one: the GET then finds the connection
    // made and TLS loaded, as the tool's GET does.
    {
        TInternet head(WinHttpOpenRequest(connection.Handle, L"HEAD", path, nullptr, WINHTTP_NO_REFERER,
                                          WINHTTP_DEFAULT_ACCEPT_TYPES, flags), "WinHttpOpenRequest");
        if (!WinHttpSendRequest(head.Handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
            !WinHttpReceiveResponse(head.Handle, nullptr))
            Fail("the HEAD request failed: " + std::to_string(GetLastError()));
    }
    TInternet request(WinHttpOpenRequest(connection.Handle, L"GET", path, nullptr, WINHTTP_NO_REFERER,
                                         WINHTTP_DEFAULT_ACCEPT_TYPES, flags), "WinHttpOpenRequest");

    // The clock starts only after the HEAD has finished and the GET handle is open, so only the
    // GET and its writes are counted.
    auto start = Clock::now();
    HANDLE out = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) Fail("cannot create the file");
    if (!WinHttpSendRequest(request.Handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.Handle, nullptr))
        Fail("the request failed: " + std::to_string(GetLastError()));
    constexpr DWORD block = 256 * 1024;  // as the tool's client reads
    std::vector<char> buffer(block);
    for (;;) {
        DWORD got = 0, put = 0;
        if (!WinHttpReadData(request.Handle, buffer.data(), block, &got)) Fail("reading failed");
        // A successful read that returns zero bytes marks the end of the response body.
        if (got == 0) break;
        if (!WriteFile(out, buffer.data(), got, &put, nullptr) || put != got) Fail("cannot write the file");
    }
    CloseHandle(out);
    return Seconds(start);
}

}  // namespace bench

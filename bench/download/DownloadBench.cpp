// Downloads one address into a file with THttpClient, the way the tool does
// (file stream, progress events), and prints the seconds the GET took.
// Usage: download_bench <address> <file>
#include <windows.h>

#include <chrono>
#include <cstdio>

#include "FileStream.h"
#include "HttpClient.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        std::fputs("usage: download_bench <address> <file>\n", stderr);
        return 2;
    }
    try {
        THttpClient http;
        int64_t events = 0, last = 0;
        http.OnWork = [&](TObject*, TWorkMode, int64_t count) {
            ++events;
            last = count;
        };
        auto start = std::chrono::steady_clock::now();
        {
            TFileStream file(argv[2], TFileMode::fmCreate);
            http.Get(argv[1], file);
        }
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("%.3f %lld %lld\n", took.count(), static_cast<long long>(last), static_cast<long long>(events));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "download_bench: %s\n", e.what());
        return 1;
    }
}

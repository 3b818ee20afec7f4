// Whole update run against its parts, under Wine. Each mode prints seconds.
//   prepare <fixture.exe> <out.exe> <MB> <seed> [InternalName]
//       a runnable copy of the fixture with MB of mixed data appended
// The floors:
//   deflate <file>        zlib raw deflate of the file with its CRC-32
//   inflate <zip>         zlib raw inflate of the archive's first entry
//   inflatecrc <zip>      the same with the CRC-32 of what it gives
//   winhttp <url> <file>  GET with a bare WinHTTP read loop into the file
// The tool's own parts:
//   zipdir <zip> <folder> ZipDirectory of the folder (the backup)
//   fetch <url> <file>    the tool's client: HEAD and GET as the download step;
//                         prints the whole and the GET alone
//   verify <zip>          VerifyZipFile (the check before the wait)
//   unzip <zip> <folder>  UnZip (the unpacking)
// The whole:
//   run <tool.exe> <target.exe> <downloaded file>
//       starts the tool, presses its start button; prints the seconds until
//       the final status shows and those of the download step
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Floors.h"
#include "ToolParts.h"
#include "VersionResource.h"
#include "WholeRun.h"

namespace bench {

void Fail(const std::string& message) {
    std::fprintf(stderr, "update_run_bench: %s\n", message.c_str());
    std::exit(1);
}

}  // namespace bench

namespace {

using namespace bench;

// Half noise, half text-like runs: compresses about as a real program does.
void AppendMixedData(const std::wstring& file, int megabytes, unsigned seed) {
    std::ofstream out(std::filesystem::path(file), std::ios::binary | std::ios::app);
    std::vector<char> block(kBlock);
    uint32_t state = seed * 2654435761u + 1;
    for (int mb = 0; mb < megabytes; ++mb) {
        for (size_t i = 0; i < kBlock; ++i) {
            state = state * 1664525u + 1013904223u;
            block[i] = (i / 4096) % 2 ? static_cast<char>(state >> 24) : "update tool payload "[(i + mb) % 20];
        }
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    if (!out) Fail("cannot write the data");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    try {
        if (mode == L"prepare" && argc >= 6) {
            if (!CopyFileW(argv[2], argv[3], FALSE)) Fail("cannot copy the fixture");
            if (argc >= 7) SetVersionStrings(argv[3], {{L"InternalName", argv[6]}});
            AppendMixedData(argv[3], _wtoi(argv[4]), static_cast<unsigned>(_wtoi(argv[5])));
            return 0;
        }
        if (mode == L"fetch" && argc == 4) {
            TFetchTimes times = FetchWithClient(argv[2], argv[3]);
            std::printf("%.3f %.3f\n", times.Whole, times.Get);
            return 0;
        }
        if (mode == L"run" && argc == 5) {
            TRunTimes times = TimeWholeRun(argv[2], argv[3], argv[4]);
            std::printf("%.3f %.3f\n", times.Whole, times.Download);
            return 0;
        }
        double seconds;
        if (mode == L"deflate" && argc == 3) seconds = DeflateFile(argv[2]);
        else if (mode == L"inflate" && argc == 3) seconds = InflateFirstEntry(argv[2], false);
        else if (mode == L"inflatecrc" && argc == 3) seconds = InflateFirstEntry(argv[2], true);
        else if (mode == L"winhttp" && argc == 4) seconds = WinHttpReadLoop(argv[2], argv[3]);
        else if (mode == L"zipdir" && argc == 4) seconds = ZipFolder(argv[2], argv[3]);
        else if (mode == L"verify" && argc == 3) seconds = VerifyArchive(argv[2]);
        else if (mode == L"unzip" && argc == 4) seconds = UnZipArchive(argv[2], argv[3]);
        else Fail("usage: see the comment at the top of UpdateRunBench.cpp");
        std::printf("%.3f\n", seconds);
    } catch (const std::exception& error) {
        Fail(error.what());
    }
    return 0;
}

// Whole update run against its parts, under Wine. Modes:
//   prepare <fixture.exe> <out.exe> <MB> <seed> [InternalName]
//       a runnable copy of the fixture with MB of mixed data appended
//   deflate <file>      zlib raw deflate of the file (the backup's work), seconds
//   inflate <zip>       zlib raw inflate of the archive's first entry, seconds
//   inflatecrc <zip>    the same with the CRC-32 of what it gives (the unpacking's work), seconds
//   verify <zip>        VerifyZipFile of the archive (the check before the wait), seconds
//   run <tool.exe> <target.exe>
//       starts the tool, presses its start button and prints the seconds
//       until the final status shows
#include <windows.h>

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Driver.h"
#include "VersionResource.h"
#include "ZipFiles.h"
#include "ZipSJIS.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kBlock = 1 << 20;

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "update_run_bench: %s\n", message.c_str());
    std::exit(1);
}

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

double DeflateFile(const std::wstring& file) {
    std::ifstream in(std::filesystem::path(file), std::ios::binary);
    if (!in) Fail("cannot open the file");
    auto start = Clock::now();
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> input(kBlock), output(kBlock);
    uLong crc = crc32(0, nullptr, 0);
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        in.read(reinterpret_cast<char*>(input.data()), static_cast<std::streamsize>(input.size()));
        z.next_in = input.data();
        z.avail_in = static_cast<uInt>(in.gcount());
        crc = crc32(crc, input.data(), z.avail_in);
        flush = in ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = output.data();
            z.avail_out = static_cast<uInt>(output.size());
            deflate(&z, flush);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return Seconds(start);
}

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
    uint64_t left = entry.CompressedSize;
    int status = Z_OK;
    while (left > 0 && status != Z_STREAM_END) {
        in.read(reinterpret_cast<char*>(input.data()), static_cast<std::streamsize>(std::min<uint64_t>(left, kBlock)));
        z.next_in = input.data();
        z.avail_in = static_cast<uInt>(in.gcount());
        if (z.avail_in == 0) Fail("archive cut short");
        left -= z.avail_in;
        do {
            z.next_out = output.data();
            z.avail_out = static_cast<uInt>(output.size());
            status = inflate(&z, Z_NO_FLUSH);
            if (status < 0 && status != Z_BUF_ERROR) Fail("inflate failed");
            if (withCrc) crc = crc32(crc, output.data(), static_cast<uInt>(output.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    inflateEnd(&z);
    if (withCrc && crc != entry.CRC32) Fail("CRC-32 does not match");
    return Seconds(start);
}

double VerifyArchive(const std::wstring& archive) {
    auto start = Clock::now();
    if (VerifyZipFile(archive, L"C:\\").empty()) Fail("the archive holds no file");
    return Seconds(start);
}

double TimeWholeRun(const std::wstring& tool, const std::wstring& target) {
    TProcess process(tool, L"\"" + target + L"\"");
    HWND main = WaitForWindow(process, L"自動バージョンアップ", nullptr, 60s);
    HWND memo = Control(main, L"Memo1");
    if (!WaitUntil([&] { return !WindowText(memo).empty(); }, 60s)) Fail("no server details");
    HWND status = Control(main, L"StatusBar1");
    auto start = Clock::now();
    PostMessageW(Control(main, L"bbtnStart"), BM_CLICK, 0, 0);
    if (!WaitUntil([&] { return StatusBarText(status) == L"処理完了!!.....アプリを再起動します....."; }, 600s))
        Fail("the run did not complete");
    double seconds = Seconds(start);
    if (process.WaitExit(30s) != 0) Fail("the tool did not end with exit code 0");
    return seconds;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring mode = argc > 1 ? argv[1] : L"";
    try {
        if (mode == L"prepare" && argc >= 6) {
            if (!CopyFileW(argv[2], argv[3], FALSE)) Fail("cannot copy the fixture");
            if (argc >= 7) SetVersionStrings(argv[3], {{L"InternalName", argv[6]}});
            AppendMixedData(argv[3], _wtoi(argv[4]), static_cast<unsigned>(_wtoi(argv[5])));
            return 0;
        }
        double seconds;
        if (mode == L"deflate" && argc == 3) seconds = DeflateFile(argv[2]);
        else if (mode == L"inflate" && argc == 3) seconds = InflateFirstEntry(argv[2], false);
        else if (mode == L"inflatecrc" && argc == 3) seconds = InflateFirstEntry(argv[2], true);
        else if (mode == L"verify" && argc == 3) seconds = VerifyArchive(argv[2]);
        else if (mode == L"run" && argc == 4) seconds = TimeWholeRun(argv[2], argv[3]);
        else Fail("usage: see the comment at the top of UpdateRunBench.cpp");
        std::printf("%.3f\n", seconds);
    } catch (const std::exception& error) {
        Fail(error.what());
    }
    return 0;
}

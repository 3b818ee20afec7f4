// Times ZipDirectory and UnZip on one large file of mixed content against
// zlib's own raw deflate and inflate of the same bytes, file to file, each
// also with the CRC-32 pass that an archive needs, and reports the peak
// memory of the process.
//   zip_bench <work folder> <size in MiB>
// Or checks, writing nothing, an archive of one entry whose name is that
// many folders deep, and reports the peak memory of the check.
//   zip_bench deep <work folder> <levels>
// Or checks a given archive and reports the check's peak memory against
// the size of the archive's central directory.
//   zip_bench check <archive> <folder>
#include <sys/resource.h>

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "CodePage.h"
#include "ZipFiles.h"
#include "ZipSJIS.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr size_t kChunk = 256 * 1024;

// Text-like runs mixed with incompressible blocks, as release folders hold both.
void MakeMixedFile(const fs::path& path, int64_t size) {
    std::mt19937_64 random(42);
    const char* words[] = {"update ", "backup ", "module ", "version ", "\xE6\x97\xA5\xE6\x9C\xAC ", "0123456789\n"};
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::vector<char> block;
    for (int64_t written = 0; written < size;) {
        block.clear();
        if (random() % 4 == 0) {
            for (size_t i = 0; i < kChunk; i += 8) {
                uint64_t r = random();
                block.insert(block.end(), reinterpret_cast<char*>(&r), reinterpret_cast<char*>(&r) + 8);
            }
        } else {
            while (block.size() < kChunk) {
                const char* w = words[random() % 6];
                block.insert(block.end(), w, w + std::char_traits<char>::length(w));
            }
        }
        size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block.size()), size - written));
        std::fwrite(block.data(), 1, n, f);
        written += static_cast<int64_t>(n);
    }
    std::fclose(f);
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// zlib alone: raw deflate at the default level, file to file; then the
// CRC-32 pass that an archive needs as well. Returns both times.
std::pair<double, double> DeflateFile(const fs::path& in, const fs::path& out) {
    auto start = Clock::now();
    std::FILE* src = std::fopen(in.c_str(), "rb");
    std::FILE* dst = std::fopen(out.c_str(), "wb");
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> ibuf(kChunk), obuf(kChunk);
    int flush = Z_NO_FLUSH;
    do {
        z.avail_in = static_cast<uInt>(std::fread(ibuf.data(), 1, ibuf.size(), src));
        z.next_in = ibuf.data();
        flush = std::feof(src) ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.avail_out = static_cast<uInt>(obuf.size());
            z.next_out = obuf.data();
            deflate(&z, flush);
            std::fwrite(obuf.data(), 1, obuf.size() - z.avail_out, dst);
        } while (z.avail_out == 0);
    } while (flush != Z_FINISH);
    const double deflateOnly = Seconds(start);
    std::rewind(src);
    uLong crc = crc32(0, nullptr, 0);
    for (size_t n; (n = std::fread(ibuf.data(), 1, ibuf.size(), src)) > 0;) crc = crc32(crc, ibuf.data(), static_cast<uInt>(n));
    deflateEnd(&z);
    std::fclose(src);
    std::fclose(dst);
    return {deflateOnly, Seconds(start)};
}

// zlib alone: raw inflate of a deflate stream, file to file; with the
// CRC-32 of the output, which unpacking an archive checks, when asked.
double InflateFile(const fs::path& in, const fs::path& out, bool withCrc) {
    fs::remove(out);  // a new file each time, as UnZip writes
    auto start = Clock::now();
    std::FILE* src = std::fopen(in.c_str(), "rb");
    std::FILE* dst = std::fopen(out.c_str(), "wb");
    z_stream z{};
    inflateInit2(&z, -15);
    std::vector<unsigned char> ibuf(kChunk), obuf(kChunk);
    uLong crc = crc32(0, nullptr, 0);
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.avail_in = static_cast<uInt>(std::fread(ibuf.data(), 1, ibuf.size(), src));
        if (z.avail_in == 0) break;
        z.next_in = ibuf.data();
        do {
            z.avail_out = static_cast<uInt>(obuf.size());
            z.next_out = obuf.data();
            rc = inflate(&z, Z_NO_FLUSH);
            if (withCrc) crc = crc32(crc, obuf.data(), static_cast<uInt>(obuf.size() - z.avail_out));
            std::fwrite(obuf.data(), 1, obuf.size() - z.avail_out, dst);
        } while (z.avail_out == 0 && rc != Z_STREAM_END);
    }
    inflateEnd(&z);
    std::fclose(src);
    std::fclose(dst);
    return Seconds(start);
}

long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// One small archive whose only entry is a/a/.../a/x.txt, levels folders deep.
int DeepName(const fs::path& work, int levels) {
    fs::remove_all(work);
    fs::create_directories(work);
    const std::wstring archive = FromUtf8((work / "deep.zip").string());
    std::wstring name;
    for (int i = 0; i < levels; ++i) name += L"a/";
    name += L"x.txt";
    {
        TZipFile zip;
        zip.Open(archive, zmWrite);
        zip.Add(TBytes{'x'}, name, zcStored);
        zip.Close();
    }
    const long baseKiB = PeakKiB();
    auto start = Clock::now();
    const TZipOutputs outputs = VerifyZipFile(archive, FromUtf8((work / "out").string()));
    const double seconds = Seconds(start);
    std::printf("deep name: %d levels, archive %llu bytes, checked in %.3f s, %zu file; peak memory %.1f MiB "
                "(%.1f MiB before the check)\n",
                levels, static_cast<unsigned long long>(fs::file_size(work / "deep.zip")), seconds, outputs.FileCount(),
                PeakKiB() / 1024.0, baseKiB / 1024.0);
    fs::remove_all(work);
    return outputs.FileCount() == 1 ? 0 : 1;
}

// The size of the central directory, from the end record.
uint64_t CentralDirectorySize(const fs::path& archive) {
    std::FILE* f = std::fopen(archive.c_str(), "rb");
    if (!f) return 0;
    const long tail = static_cast<long>(std::min<uintmax_t>(fs::file_size(archive), 65557));
    std::vector<unsigned char> bytes(static_cast<size_t>(tail));
    std::fseek(f, -tail, SEEK_END);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    for (size_t i = got >= 22 ? got - 22 : 0; i + 22 <= got; --i) {
        if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 5 && bytes[i + 3] == 6)
            return bytes[i + 12] | (bytes[i + 13] << 8) | (bytes[i + 14] << 16) | (uint64_t(bytes[i + 15]) << 24);
        if (i == 0) break;
    }
    return 0;
}

int CheckArchive(const fs::path& archive, const fs::path& folder) {
    const long baseKiB = PeakKiB();
    auto start = Clock::now();
    const TZipOutputs outputs = VerifyZipFile(FromUtf8(archive.string()), FromUtf8(folder.string()));
    const double seconds = Seconds(start);
    const double directoryMiB = CentralDirectorySize(archive) / 1048576.0;
    const double peakMiB = PeakKiB() / 1024.0, baseMiB = baseKiB / 1024.0;
    std::printf("check of %s: %zu files in %.2f s; central directory %.1f MiB; peak memory %.1f MiB "
                "(%.1f MiB before the check): %.2f times the central directory above that\n",
                archive.filename().c_str(), outputs.FileCount(), seconds, directoryMiB, peakMiB, baseMiB,
                (peakMiB - baseMiB) / directoryMiB);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "deep") return DeepName(argv[2], std::stoi(argv[3]));
    if (argc == 4 && std::string(argv[1]) == "check") return CheckArchive(argv[2], argv[3]);
    if (argc != 3) {
        std::fprintf(stderr, "usage: zip_bench <work folder> <size in MiB> | zip_bench deep <work folder> <levels>\n");
        return 2;
    }
    const fs::path work = argv[1];
    const int64_t size = std::stoll(argv[2]) << 20;
    fs::remove_all(work);
    fs::create_directories(work / "src");
    MakeMixedFile(work / "src" / "data.bin", size);
    const long baseKiB = PeakKiB();

    const auto [zlibDeflateOnly, zlibDeflate] = DeflateFile(work / "src" / "data.bin", work / "raw.deflate");
    auto start = Clock::now();
    ZipDirectory(FromUtf8((work / "backup.zip").string()), FromUtf8((work / "src").string()));
    const double zipDirectory = Seconds(start);

    const double zlibInflate = InflateFile(work / "raw.deflate", work / "raw.out", false);
    const double zlibInflateCrc = InflateFile(work / "raw.deflate", work / "raw.out", true);
    start = Clock::now();
    UnZip(FromUtf8((work / "backup.zip").string()), FromUtf8((work / "unzipped").string()));
    const double unZip = Seconds(start);

    const bool same = fs::file_size(work / "unzipped" / "data.bin") == static_cast<uintmax_t>(size);
    std::printf("size %lld MiB, archive %.1f MiB, unpacked size %s\n", static_cast<long long>(size >> 20),
                static_cast<double>(fs::file_size(work / "backup.zip")) / (1 << 20), same ? "ok" : "WRONG");
    std::printf("ZipDirectory %.2f s, zlib deflate %.2f s (ratio %.3f), deflate+crc %.2f s (ratio %.3f); target <= 1.15\n",
                zipDirectory, zlibDeflateOnly, zipDirectory / zlibDeflateOnly, zlibDeflate, zipDirectory / zlibDeflate);
    std::printf("UnZip        %.2f s, zlib inflate %.2f s (ratio %.3f), inflate+crc %.2f s (ratio %.3f); target <= 1.15\n",
                unZip, zlibInflate, unZip / zlibInflate, zlibInflateCrc, unZip / zlibInflateCrc);
    std::printf("peak memory %.1f MiB (%.1f MiB before the runs; target < 64)\n", PeakKiB() / 1024.0, baseKiB / 1024.0);
    fs::remove_all(work);
    return same ? 0 : 1;
}

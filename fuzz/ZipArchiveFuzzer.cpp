// Opens the input as an archive on a byte stream, checks it whole as an
// unpacking would, and reads every entry, names and comments included. Only
// the ZIP code's own exceptions may come out; anything else (a crash,
// another exception, a sanitizer report) is a finding.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "ZipSJIS.h"

namespace {

// Enough to run through any entry of a small input without spending the
// whole run on one highly compressed entry.
constexpr int64_t kMaxOutputPerEntry = 8 << 20;
// The whole-archive check reads every entry to its end; on small inputs
// that stays small too (deflate expands about 1,000 times at most, and
// entries over the same bytes are refused before any is read).
constexpr size_t kMaxVerifiedInput = 64 << 10;

void ReadEntry(TZipFile& zip, int32_t index, std::vector<uint8_t>& buffer) {
    std::unique_ptr<TStream> stream;
    TZipHeader local;
    zip.Read(index, stream, local);
    int64_t total = 0;
    for (;;) {
        int32_t got = stream->Read(buffer.data(), static_cast<int32_t>(buffer.size()));
        total += got;
        if (got < static_cast<int32_t>(buffer.size()) || total > kMaxOutputPerEntry) break;
    }
    if (zip.FileInfo(index).UncompressedSize <= (1u << 20)) {
        TBytes bytes;
        zip.Read(index, bytes);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TBytesStream archive(TBytes(data, data + size));
    TZipFile zip;
    try {
        zip.Open(archive, zmRead);
    } catch (const Exception&) {
        return 0;
    }
    zip.FileNames();
    if (size <= kMaxVerifiedInput) {
        try {
            TZipOutputs outputs = zip.Verify(L"unpacked/");
            // What stands on disk, made up from the path: every rule of the
            // walk gets its turn.
            outputs.Walk([](const TOutputNode&) {}, L"unpacked", [](const std::wstring& path) {
                const size_t hash = std::hash<std::wstring>()(path);
                return TStanding{static_cast<TStanding::TKind>(hash % 3), (hash & 8) != 0, static_cast<int64_t>(hash & 0xFF)};
            });
        } catch (const Exception&) {
        }
    }
    std::vector<uint8_t> buffer(64 * 1024);
    for (int32_t i = 0; i < zip.FileCount(); ++i) {
        zip.FileComment(i);
        zip.IndexOf(zip.FileName(i));
        try {
            ReadEntry(zip, i, buffer);
        } catch (const Exception&) {
        }
    }
    zip.Close();
    // Rewriting the directory in place must not fail on what was just read.
    archive.SetPosition(0);
    zip.Open(archive, zmReadWrite);
    zip.Close();
    return 0;
}

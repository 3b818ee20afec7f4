/*
 * Moves bytes for the ZIP reader: exact reads and writes that turn a short transfer into
 * EZipException, parsing of a local header, a bounded view of one entry's stored bytes, and the
 * checked stream of its content. TEntryStream owns a codec that reads through a TEntryDataStream,
 * which seeks the shared archive stream itself before each read. TEntryStream counts and CRCs what
 * it hands out, and on reaching the recorded size probes for surplus data and compares the CRC.
 */
#include "ZipStreams.h"

#include <algorithm>

#include <zlib.h>

#include "Exceptions.h"
#include "ZipMessages.h"
#include "ZipRecords.h"

void ReadExactly(TStream& stream, void* buffer, int32_t count) {
    if (stream.Read(buffer, count) != count) throw EZipException(zip_msg::ReadError);
}

void WriteExactly(TStream& stream, const void* buffer, int32_t count) {
    if (stream.Write(buffer, count) != count) throw EZipException(zip_msg::WriteError + stream.WriteFailure());
}

int32_t TEntryDataStream::Read(void* buffer, int32_t count) {
    int64_t left = FLength - FPosition;
    if (count <= 0 || left <= 0) return 0;
    // Never past the view's end: with FLength 10, FPosition 8 and count 100, want is 2.
    auto want = static_cast<int32_t>(std::min<int64_t>(count, left));
    if (FStream.Seek(FStart + FPosition, TSeekOrigin::soBeginning) != FStart + FPosition)
        throw EReadError(rtl_msg::ReadError);
    int32_t got = FStream.Read(buffer, want);
    if (got != want) throw EReadError(rtl_msg::ReadError);
    FPosition += got;
    return got;
}

int64_t TEntryDataStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? FPosition : FLength;
    // Out-of-range targets are clamped, so soEnd with offset 5 lands at FLength.
    FPosition = std::clamp<int64_t>(base + offset, 0, FLength);
    return FPosition;
}

void ReadLocalHeader(TStream& stream, TZipHeader& local, bool withFields) {
    try {
        uint8_t signature[4];
        ReadExactly(stream, signature, 4);
        if (GetLE32(signature) != kLocalHeaderSignature) throw EZipLocalHeaderError(zip_msg::InvalidLocalHeader);
        uint8_t fixed[kLocalFixedSize];
        ReadExactly(stream, fixed, kLocalFixedSize);
        UnpackLocal(fixed, local);
        // Without fields the name and extra field are left untouched and the stream stands just
        // after the 26 fixed bytes.
        if (!withFields) return;
        local.FileName.CodePage = CodePageOfFlag(local.Flag);
        local.FileName.Bytes.resize(local.FileNameLength);
        if (local.FileNameLength) ReadExactly(stream, local.FileName.Bytes.data(), local.FileNameLength);
        local.ExtraField.resize(local.ExtraFieldLength);
        if (local.ExtraFieldLength) ReadExactly(stream, local.ExtraField.data(), local.ExtraFieldLength);
    } catch (const EZipLocalHeaderError&) {
        throw;
    } catch (const EZipException& e) {
        throw EZipLocalHeaderError(e.Message());  // the archive ends inside the header
    }
}

TEntryStream::TEntryStream(std::unique_ptr<TEntryDataStream> data, std::unique_ptr<TStream> codec, uint32_t crc32,
                           uint32_t size, std::wstring name)
    : FData(std::move(data)), FCodec(std::move(codec)), FExpectedCrc(crc32), FExpectedSize(size),
      FName(std::move(name)) {
    // An empty entry may never be read at all (a copy of its size 0 reads
    // nothing): its data and CRC-32 are checked now.
    if (FExpectedSize == 0) CheckEnd();
}

// The decompressor reads through the view: it goes first.
TEntryStream::~TEntryStream() { FCodec.reset(); }

int32_t TEntryStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || FEnded) return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    // Limited to what the recorded size still allows: size 100 with 90 handed out and count 64
    // gives want 10.
    const auto want = static_cast<int32_t>(std::min<int64_t>(count, FExpectedSize - FHandedOut));
    int32_t got = 0;
    // The codec may return fewer bytes than asked, so it is read again until want is met or it
    // returns nothing.
    while (got < want) {
        const int32_t n = FCodec->Read(out + got, want - got);
        if (n <= 0) break;
        got += n;
    }
    if (got < want) throw EReadError(rtl_msg::ReadError);  // the data ends before its recorded size
    // zlib's crc32 carries FCrc forward from 0 over each batch, so after the last Read it covers
    // every byte handed out.
    FCrc = static_cast<uint32_t>(crc32(FCrc, out, static_cast<uInt>(got)));
    FHandedOut += got;
    if (FHandedOut == FExpectedSize) CheckEnd();
    return got;
}

void TEntryStream::CheckEnd() {
    // An entry without data bytes is empty whatever its method; nothing is read.
    uint8_t extra;
    // A byte still coming from the codec after the recorded size means the data goes on beyond it.
    if (FData->Size() > 0 && FCodec->Read(&extra, 1) != 0) throw EReadError(rtl_msg::ReadError);
    if (FCrc != FExpectedCrc) throw EZipException(FormatText(zip_msg::CrcMismatch, {FName}));
    FEnded = true;
}

int64_t TEntryStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? FHandedOut : FExpectedSize;
    // Only a seek that names the current position passes, such as soCurrent with offset 0.
    if (base + offset != FHandedOut) throw EZipException(FormatText(zip_msg::EntrySeek, {FName}));
    return FHandedOut;
}

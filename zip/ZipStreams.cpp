#include "ZipStreams.h"

#include <algorithm>

#include <zlib.h>

#include "Exceptions.h"
#include "ZipMessages.h"

void ReadExactly(TStream& stream, void* buffer, int32_t count) {
    if (stream.Read(buffer, count) != count) throw EZipException(zip_msg::ReadError);
}

void WriteExactly(TStream& stream, const void* buffer, int32_t count) {
    if (stream.Write(buffer, count) != count) throw EZipException(zip_msg::WriteError + stream.WriteFailure());
}

int32_t TEntryDataStream::Read(void* buffer, int32_t count) {
    int64_t left = FLength - FPosition;
    if (count <= 0 || left <= 0) return 0;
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
    FPosition = std::clamp<int64_t>(base + offset, 0, FLength);
    return FPosition;
}

TEntryStream::TEntryStream(std::unique_ptr<TEntryDataStream> data, std::unique_ptr<TStream> codec, uint32_t crc32,
                           uint32_t size, std::wstring name)
    : FData(std::move(data)), FCodec(std::move(codec)), FExpectedCrc(crc32), FExpectedSize(size),
      FName(std::move(name)) {}

// The decompressor reads through the view: it goes first.
TEntryStream::~TEntryStream() { FCodec.reset(); }

int32_t TEntryStream::Read(void* buffer, int32_t count) {
    const int32_t got = FCodec->Read(buffer, count);
    if (!FTracking) return got;
    if (got > 0) {
        FCrc = static_cast<uint32_t>(crc32(FCrc, static_cast<const Bytef*>(buffer), static_cast<uInt>(got)));
        FBytesRead += got;
    }
    // A short read is the end of the data; a size that differs is for the
    // reader to report, in its own terms.
    if (got < count && FBytesRead == FExpectedSize) CheckCrc();
    return got;
}

int64_t TEntryStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (offset != 0 || origin != TSeekOrigin::soCurrent) FTracking = false;
    return FCodec->Seek(offset, origin);
}

void TEntryStream::CheckEnd() {
    if (!FTracking) return;
    if (FBytesRead != FExpectedSize)
        throw EZipException(FormatText(zip_msg::SizeMismatch, {FName, std::to_wstring(FExpectedSize)}));
    CheckCrc();
}

void TEntryStream::CheckCrc() {
    if (FChecked) return;
    FChecked = true;
    if (FCrc != FExpectedCrc) throw EZipException(FormatText(zip_msg::CrcMismatch, {FName}));
}

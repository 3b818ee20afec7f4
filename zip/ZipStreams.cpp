#include "ZipStreams.h"

#include <algorithm>

#include "Exceptions.h"
#include "ZipMessages.h"

void ReadExactly(TStream& stream, void* buffer, int32_t count) {
    if (stream.Read(buffer, count) != count) throw EZipException(zip_msg::ReadError);
}

void WriteExactly(TStream& stream, const void* buffer, int32_t count) {
    if (stream.Write(buffer, count) != count) throw EZipException(zip_msg::WriteError);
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

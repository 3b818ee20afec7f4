/*
 * Gives TStream its shared behaviour on top of the virtual Read, Write and Seek: a size found by
 * seeking, loops that turn short transfers into exceptions, and a buffered copy. It then
 * implements TBytesStream over its owned vector, with a position that may lie past the end.
 */
#include "Streams.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Exceptions.h"

int64_t TStream::GetSize() {
    // Three seeks find the end and put the position back; streams that know their size override
    // this.
    int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return size;
}

void TStream::SetSize(int64_t) { throw EStreamError(L"ストリームのサイズは変更できません"); }

void TStream::ReadBuffer(void* buffer, int64_t count) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        // Read takes int32_t, so larger counts go in pieces: 5000000000 bytes run as 2147483647,
        // 2147483647 and 705032706.
        int32_t chunk = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
        int32_t got = Read(p, chunk);
        if (got != chunk) throw EReadError(rtl_msg::ReadError);
        p += got;
        count -= got;
    }
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        int32_t chunk = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
        int32_t put = Write(p, chunk);
        if (put != chunk) throw EWriteError(rtl_msg::WriteError + WriteFailure());
        p += put;
        count -= put;
    }
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    constexpr int64_t kBufferSize = 256 * 1024;
    // The buffer holds at most 256 KiB and at least one byte; count 0 allocates one byte, skips
    // the loop and returns 0.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min(std::max<int64_t>(count, 1), kBufferSize)));
    int64_t left = count;
    while (left > 0) {
        int32_t chunk = static_cast<int32_t>(std::min<int64_t>(left, static_cast<int64_t>(buffer.size())));
        source.ReadBuffer(buffer.data(), chunk);
        WriteBuffer(buffer.data(), chunk);
        left -= chunk;
    }
    return count;
}

int32_t TBytesStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || FPosition >= GetSize()) return 0;
    int64_t n = std::min<int64_t>(count, GetSize() - FPosition);
    std::memcpy(buffer, FBytes.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return static_cast<int32_t>(n);
}

int32_t TBytesStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    int64_t end = FPosition + count;
    // Writing past the end grows the vector; a gap left by seeking beyond the end is zero-filled
    // by resize.
    if (end > GetSize()) FBytes.resize(static_cast<size_t>(end));
    std::memcpy(FBytes.data() + FPosition, buffer, static_cast<size_t>(count));
    FPosition = end;
    return count;
}

int64_t TBytesStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? FPosition : GetSize();
    // Negative targets clamp to 0, while positions past the end are allowed.
    FPosition = std::max<int64_t>(0, base + offset);
    return FPosition;
}

TBytes TBytesStream::TakeBytes() {
    FPosition = 0;
    return std::exchange(FBytes, {});
}

void TBytesStream::SetSize(int64_t newSize) {
    FBytes.resize(static_cast<size_t>(std::max<int64_t>(newSize, 0)));
    FPosition = std::min(FPosition, newSize);
}

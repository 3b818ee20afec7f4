// Stream helpers of the ZIP code: exact transfers, the pass-through stored
// stream and the bounded view of one entry's data.
#pragma once

#include <cstdint>

#include "Streams.h"

// One transfer of exactly count bytes; EZipException with the read or write
// message otherwise.
void ReadExactly(TStream& stream, void* buffer, int32_t count);
void WriteExactly(TStream& stream, const void* buffer, int32_t count);

// Passes everything through to a stream it does not own.
class TStoredStream : public TStream {
public:
    explicit TStoredStream(TStream& stream) : FStream(stream) {}

    int64_t GetSize() override { return FStream.Size(); }
    int32_t Read(void* buffer, int32_t count) override { return FStream.Read(buffer, count); }
    int32_t Write(const void* buffer, int32_t count) override { return FStream.Write(buffer, count); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return FStream.Seek(offset, origin); }

private:
    TStream& FStream;
};

// Read-only view of [start, start + length) of a stream it does not own.
// It sets the stream's position itself before each read, so other users of
// the stream may move it in between. A stream that ends before the view
// does is an EReadError: the data is cut short.
class TEntryDataStream : public TStream {
public:
    TEntryDataStream(TStream& stream, int64_t start, int64_t length)
        : FStream(stream), FStart(start), FLength(length) {}

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return FLength; }

private:
    TStream& FStream;
    int64_t FStart;
    int64_t FLength;
    int64_t FPosition = 0;
};

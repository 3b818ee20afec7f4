// Stream helpers of the ZIP code: exact transfers, the pass-through stored
// stream, the bounded view of one entry's data and the checked stream of
// its content.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Exceptions.h"
#include "Streams.h"
#include "ZipRecords.h"

// One transfer of exactly count bytes; EZipException with the read or write
// message otherwise.
void ReadExactly(TStream& stream, void* buffer, int32_t count);
void WriteExactly(TStream& stream, const void* buffer, int32_t count);

// A local header that cannot be read: its signature is wrong, or the
// archive ends inside it. The message is the reader's own text.
class EZipLocalHeaderError : public EZipException {
public:
    using EZipException::EZipException;
};

// Reads the local header at the stream's position into Local: the fixed
// part, then the name (tagged by its flag) and the extra field when asked.
// The stream then stands at the entry's data. EZipLocalHeaderError when it
// cannot be read.
void ReadLocalHeader(TStream& stream, TZipHeader& local, bool withFields);

// Passes everything through to a stream it does not own.
class TStoredStream : public TStream {
public:
    explicit TStoredStream(TStream& stream) : FStream(stream) {}

    int64_t GetSize() override { return FStream.Size(); }
    int32_t Read(void* buffer, int32_t count) override { return FStream.Read(buffer, count); }
    int32_t Write(const void* buffer, int32_t count) override { return FStream.Write(buffer, count); }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override { return FStream.Seek(offset, origin); }
    std::wstring WriteFailure() const override { return FStream.WriteFailure(); }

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

// What reading an entry hands out: the method's decompressor over the
// bounded view of the entry's data, owning both. However it is read, it
// hands out exactly the recorded size: the Read that reaches it checks that
// the data ends there and compares the CRC-32 of everything handed out with
// the recorded one (EZipException naming the entry when it differs); data
// that ends before the recorded size, or goes on after it, is an EReadError
// and nothing beyond the size is handed out; an entry of size 0 is checked
// when the stream is made. It reads only forwards: a seek to where it
// stands is answered, any other is refused.
class TEntryStream : public TStream {
public:
    TEntryStream(std::unique_ptr<TEntryDataStream> data, std::unique_ptr<TStream> codec, uint32_t crc32,
                 uint32_t size, std::wstring name);
    ~TEntryStream() override;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return FExpectedSize; }

private:
    void CheckEnd();

    std::unique_ptr<TEntryDataStream> FData;
    std::unique_ptr<TStream> FCodec;
    uint32_t FExpectedCrc;
    uint32_t FExpectedSize;
    std::wstring FName;
    uint32_t FCrc = 0;
    int64_t FHandedOut = 0;
    bool FEnded = false;
};

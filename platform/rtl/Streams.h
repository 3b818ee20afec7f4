// Byte streams: the abstract TStream and the in-memory TBytesStream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using TBytes = std::vector<uint8_t>;

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;

    // Transfer up to count bytes; the result is the number transferred.
    // A short count is not an error here; ReadBuffer/WriteBuffer make it one.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t GetSize();
    virtual void SetSize(int64_t newSize);
    // Writes out whatever the stream still holds (a compressor's last block).
    // Called explicitly where a failure must reach the caller; destructors
    // of such streams finish quietly if it was not called.
    virtual void Finish() {}
    // Where the last write that fell short went wrong and why, to follow the
    // write error's own text (": file (reason)"); empty when the stream
    // knows nothing more than the short count.
    virtual std::wstring WriteFailure() const { return {}; }

    int64_t Size() { return GetSize(); }
    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }

    void ReadBuffer(void* buffer, int64_t count);         // EReadError when short
    void WriteBuffer(const void* buffer, int64_t count);  // EWriteError when short
    // Copies exactly count bytes from source at its position; EReadError when
    // the source gives fewer, EWriteError when this stream takes fewer.
    int64_t CopyFrom(TStream& source, int64_t count);
};

// Takes every write and keeps nothing: for data that is read only to be
// checked.
class TNullStream : public TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t count) override { return count > 0 ? count : 0; }
    int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
};

// A growable stream over a byte vector that it owns.
class TBytesStream : public TStream {
public:
    TBytesStream() = default;
    explicit TBytesStream(TBytes bytes) : FBytes(std::move(bytes)) {}

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return static_cast<int64_t>(FBytes.size()); }
    void SetSize(int64_t newSize) override;

    const TBytes& Bytes() const { return FBytes; }
    // Hands the bytes over; the stream is empty afterwards.
    TBytes TakeBytes();

private:
    TBytes FBytes;
    int64_t FPosition = 0;
};

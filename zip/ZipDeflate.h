// Raw deflate (RFC 1951, window bits -15) streams over zlib.
#pragma once

#include <memory>
#include <vector>

#include "Exceptions.h"
#include "Streams.h"

class EZLibError : public Exception {
public:
    using Exception::Exception;
};
class EZCompressionError : public EZLibError {
public:
    using EZLibError::EZLibError;
};
class EZDecompressionError : public EZLibError {
public:
    using EZLibError::EZLibError;
};

struct z_stream_s;

// Compresses what is written into the destination, from its position at
// construction on. Finish() writes the end of the deflate data; the
// destructor does so too, quietly, when Finish() was not called.
class TZCompressionStream : public TStream {
public:
    TZCompressionStream(TStream& dest, int level, int windowBits);
    ~TZCompressionStream() override;

    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void Finish() override;

private:
    void Deflate(int flush);

    TStream& FDest;
    std::unique_ptr<z_stream_s> FZ;
    std::vector<unsigned char> FOut;
    int64_t FTotalIn = 0;
    bool FFinished = false;
    bool FFailed = false;
};

// Inflates the deflate data that starts at the source's position at
// construction. It keeps its own place in the source, so others may move
// the source between reads. Data that ends before the deflate stream does
// is an EReadError; bytes after the stream's end are not read.
class TZDecompressionStream : public TStream {
public:
    TZDecompressionStream(TStream& source, int windowBits);
    ~TZDecompressionStream() override;

    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    bool Ended() const { return FEnded; }

private:
    TStream& FSource;
    std::unique_ptr<z_stream_s> FZ;
    std::vector<unsigned char> FIn;
    int64_t FSourcePos;
    int64_t FTotalOut = 0;
    bool FEnded = false;
};

/*
 * Wraps zlib's deflate and inflate as TStreams. Each Write on the compression stream passes its
 * bytes to Deflate, which drains zlib's output through a 64 KiB buffer into the destination until
 * the input is used up. Finish writes the end of the deflate data once, and the destructor does it
 * when neither Finish nor a failure came first. The decompression stream refills its 64 KiB input
 * buffer from the source at a position it keeps itself, and stops at the end of the deflate
 * stream. Seek on either stream only reports how many uncompressed bytes have passed through.
 */
#include "ZipDeflate.h"

#include <zlib.h>

#include "CodePage.h"
#include "ScopeExit.h"

namespace {
// Size of the output buffer of compression and of the input buffer of decompression; each stream
// owns one.
constexpr size_t kBufferSize = 64 * 1024;

// zError gives zlib's own text for a return code, converted from UTF-8 for the exception message.
std::wstring ZText(int code) { return FromUtf8(zError(code)); }
}  // namespace

TZCompressionStream::TZCompressionStream(TStream& dest, int level, int windowBits)
    : FDest(dest), FZ(std::make_unique<z_stream_s>()), FOut(kBufferSize) {
    // A negative windowBits, as the handlers pass (-15), makes zlib write raw deflate data with no
    // zlib header or trailer; memory level 8 is zlib's default.
    int rc = deflateInit2(FZ.get(), level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK) throw EZCompressionError(ZText(rc));
}

TZCompressionStream::~TZCompressionStream() {
    // A stream whose deflate or write already failed is not finished again, so the destructor does
    // not write end data after partial output or throw a second time.
    if (!FFinished && !FFailed) {
        try {
            Finish();
        } catch (...) {
            // Destruction cannot report; callers who need the result call Finish().
        }
    }
    // zlib's state is freed on every path, whether or not the data was finished.
    deflateEnd(FZ.get());
}

void TZCompressionStream::Deflate(int flush) {
    for (;;) {
        // Each pass reuses the whole buffer, because what deflate put in it is written out before
        // the next pass.
        FZ->next_out = FOut.data();
        FZ->avail_out = static_cast<uInt>(FOut.size());
        int rc = deflate(FZ.get(), flush);
        if (rc == Z_STREAM_ERROR) {
            FFailed = true;
            throw EZCompressionError(ZText(rc));
        }
        size_t have = FOut.size() - FZ->avail_out;
        if (have > 0) {
            // A stream whose output failed is not finished at destruction.
            TScopeExit failed([this] { FFailed = true; });
            FDest.WriteBuffer(FOut.data(), static_cast<int64_t>(have));
            failed.Release();
        }
        // With Z_FINISH the loop runs until deflate reports the stream end, since the end data may
        // take several buffers. Otherwise it stops once all input is taken and the buffer was not
        // filled. A full buffer means more output may be waiting. Example: 100 KiB pending fills
        // 64 KiB (avail_out 0, loop again), then 36 KiB (room left, return).
        if (flush == Z_FINISH ? rc == Z_STREAM_END : (FZ->avail_in == 0 && FZ->avail_out != 0)) return;
    }
}

int32_t TZCompressionStream::Write(const void* buffer, int32_t count) {
    // After Finish, writes are ignored and report no bytes taken.
    if (count <= 0 || FFinished) return 0;
    // zlib's next_in is not const in its interface; deflate only reads through it.
    FZ->next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
    FZ->avail_in = static_cast<uInt>(count);
    Deflate(Z_NO_FLUSH);
    // FTotalIn counts the uncompressed bytes accepted, which Seek reports as the position.
    FTotalIn += count;
    return count;
}

void TZCompressionStream::Finish() {
    if (FFinished) return;
    // Z_FINISH with no new input flushes what deflate still holds and writes the end of the
    // deflate data.
    FZ->next_in = nullptr;
    FZ->avail_in = 0;
    Deflate(Z_FINISH);
    FFinished = true;
}

int64_t TZCompressionStream::Seek(int64_t offset, TSeekOrigin origin) {
    // Only the position query Seek(0, soCurrent) is allowed, and it answers with the count of
    // uncompressed bytes written; every other seek throws.
    if (offset == 0 && origin == TSeekOrigin::soCurrent) return FTotalIn;
    throw EZCompressionError(L"invalid stream operation");
}

TZDecompressionStream::TZDecompressionStream(TStream& source, int windowBits)
    : FSource(source), FZ(std::make_unique<z_stream_s>()), FIn(kBufferSize), FSourcePos(source.Position()) {
    // The handlers pass -15, which makes inflate read raw deflate data with no zlib header.
    int rc = inflateInit2(FZ.get(), windowBits);
    if (rc != Z_OK) throw EZDecompressionError(ZText(rc));
}

TZDecompressionStream::~TZDecompressionStream() { inflateEnd(FZ.get()); }

int32_t TZDecompressionStream::Read(void* buffer, int32_t count) {
    // Once the stream end has been reached, every read returns 0, so nothing after the deflate
    // data is taken from the source.
    if (count <= 0 || FEnded) return 0;
    FZ->next_out = static_cast<Bytef*>(buffer);
    FZ->avail_out = static_cast<uInt>(count);
    while (FZ->avail_out > 0 && !FEnded) {
        // The source is read only when zlib has used up all input, and it is first moved back to
        // this stream's own place, since others may have moved it in between.
        if (FZ->avail_in == 0) {
            FSource.Seek(FSourcePos, TSeekOrigin::soBeginning);
            int32_t got = FSource.Read(FIn.data(), static_cast<int32_t>(FIn.size()));
            // The source ended before inflate saw the end of the deflate stream, as with a
            // cut-short entry.
            if (got <= 0) throw EReadError(rtl_msg::ReadError);  // data ends inside the deflate stream
            FSourcePos += got;
            FZ->next_in = FIn.data();
            FZ->avail_in = static_cast<uInt>(got);
        }
        int rc = inflate(FZ.get(), Z_NO_FLUSH);
        // Z_BUF_ERROR only means no progress this call and is not fatal: the loop refills the
        // input. A dictionary request is treated as bad data.
        if (rc == Z_STREAM_END) FEnded = true;
        else if (rc == Z_NEED_DICT) throw EZDecompressionError(ZText(Z_DATA_ERROR));
        else if (rc != Z_OK && rc != Z_BUF_ERROR) throw EZDecompressionError(ZText(rc));
    }
    // produced falls short of count only when the deflate stream ended inside this read.
    int32_t produced = count - static_cast<int32_t>(FZ->avail_out);
    FTotalOut += produced;
    return produced;
}

int64_t TZDecompressionStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (offset == 0 && origin == TSeekOrigin::soCurrent) return FTotalOut;
    throw EZDecompressionError(L"invalid stream operation");
}

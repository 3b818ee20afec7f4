/*
 * Converts the fixed blocks that follow each ZIP signature (local header, central header and end
 * record) between their byte form and TZipHeader or TZipEndRecord, with every field little-endian.
 * Two file-local cursors, Writer and Reader, step through a caller's buffer by two or four bytes
 * per field. They check no bounds, so the buffer must hold the full kLocalFixedSize,
 * kCentralFixedSize or kEndFixedSize. The central block reuses the local layout for its middle 26
 * bytes.
 */
#include "ZipRecords.h"

namespace {

class Writer {
public:
    explicit Writer(uint8_t* p) : FP(p) {}
    // Low byte first, so 0x0201 is stored as 01 02.
    void U16(uint16_t v) { FP[0] = uint8_t(v); FP[1] = uint8_t(v >> 8); FP += 2; }
    void U32(uint32_t v) { PutLE32(FP, v); FP += 4; }

private:
    uint8_t* FP;
};

class Reader {
public:
    explicit Reader(const uint8_t* p) : FP(p) {}
    uint16_t U16() { uint16_t v = uint16_t(FP[0] | (FP[1] << 8)); FP += 2; return v; }
    uint32_t U32() { uint32_t v = GetLE32(FP); FP += 4; return v; }

private:
    const uint8_t* FP;
};

}  // namespace

// Each byte is widened before shifting so the top byte never shifts into an int's sign bit; bytes
// 50 4B 03 04 give 0x04034B50, which is kLocalHeaderSignature.
uint32_t GetLE32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void PutLE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}

void PackLocal(const TZipHeader& h, uint8_t out[kLocalFixedSize]) {
    Writer w(out);
    w.U16(h.RequiredVersion); w.U16(h.Flag); w.U16(h.CompressionMethod); w.U32(h.ModifiedDateTime);
    w.U32(h.CRC32); w.U32(h.CompressedSize); w.U32(h.UncompressedSize);
    w.U16(h.FileNameLength); w.U16(h.ExtraFieldLength);
}

void UnpackLocal(const uint8_t in[kLocalFixedSize], TZipHeader& h) {
    Reader r(in);
    h.RequiredVersion = r.U16(); h.Flag = r.U16(); h.CompressionMethod = r.U16(); h.ModifiedDateTime = r.U32();
    h.CRC32 = r.U32(); h.CompressedSize = r.U32(); h.UncompressedSize = r.U32();
    h.FileNameLength = r.U16(); h.ExtraFieldLength = r.U16();
}

void PackCentral(const TZipHeader& h, uint8_t out[kCentralFixedSize]) {
    Writer w(out);
    w.U16(h.MadeByVersion);
    // Offsets 2..27 of the central block hold the same 26 bytes as a local block, from
    // RequiredVersion to ExtraFieldLength.
    PackLocal(h, out + 2);
    // PackLocal does not advance w, which still stands at offset 2, so a new cursor resumes at 28;
    // the last 14 bytes bring the block to 42.
    w = Writer(out + 28);
    w.U16(h.FileCommentLength); w.U16(h.DiskNumberStart); w.U16(h.InternalAttributes);
    w.U32(h.ExternalAttributes); w.U32(h.LocalHeaderOffset);
}

void UnpackCentral(const uint8_t in[kCentralFixedSize], TZipHeader& h) {
    Reader r(in);
    h.MadeByVersion = r.U16();
    UnpackLocal(in + 2, h);
    // As in PackCentral, UnpackLocal filled offsets 2..27 without moving r.
    r = Reader(in + 28);
    h.FileCommentLength = r.U16(); h.DiskNumberStart = r.U16(); h.InternalAttributes = r.U16();
    h.ExternalAttributes = r.U32(); h.LocalHeaderOffset = r.U32();
}

void PackEnd(const TZipEndRecord& e, uint8_t out[kEndFixedSize]) {
    Writer w(out);
    w.U16(e.DiskNumber); w.U16(e.DirectoryDiskNumber); w.U16(e.DiskEntryCount); w.U16(e.EntryCount);
    w.U32(e.DirectorySize); w.U32(e.DirectoryOffset); w.U16(e.CommentLength);
}

void UnpackEnd(const uint8_t in[kEndFixedSize], TZipEndRecord& e) {
    Reader r(in);
    e.DiskNumber = r.U16(); e.DirectoryDiskNumber = r.U16(); e.DiskEntryCount = r.U16(); e.EntryCount = r.U16();
    e.DirectorySize = r.U32(); e.DirectoryOffset = r.U32(); e.CommentLength = r.U16();
}

std::wstring CompressionMethodName(TZipCompression method) {
    switch (method) {
        case zcStored: return L"Stored";
        case zcShrunk: return L"Shrunk";
        case zcReduced1: return L"Reduced1";
        case zcReduced2: return L"Reduced2";
        case zcReduced3: return L"Reduced3";
        case zcReduced4: return L"Reduced4";
        case zcImploded: return L"Imploded";
        case zcTokenized: return L"Tokenized";
        case zcDeflated: return L"Deflated";
        case zcDeflated64: return L"Deflated64";
        case zcImplodedTerse: return L"Imploded(TERSE)";
        case zcBzip2: return L"BZIP2";
        case zcLzma: return L"LZMA";
        case zcTerse: return L"TERSE";
        case zcLz77: return L"LZ77";
        case zcWavPack: return L"WavPack";
        case zcPpmd: return L"PPMd version I, Rev 1";
    }
    // Any number with no case above, such as 11, ends here.
    return L"Unknown";
}

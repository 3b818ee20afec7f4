// On-disk records of a ZIP archive and their in-memory forms.
#pragma once

#include <cstdint>
#include <string>

#include "Streams.h"

enum TZipMode { zmClosed = 0, zmRead = 1, zmReadWrite = 2, zmWrite = 3 };

// A method number as the low byte of a header's CompressionMethod; every
// value 0..255 is valid, only some have names.
enum TZipCompression : uint8_t {
    zcStored = 0, zcShrunk = 1, zcReduced1 = 2, zcReduced2 = 3, zcReduced3 = 4, zcReduced4 = 5,
    zcImploded = 6, zcTokenized = 7, zcDeflated = 8, zcDeflated64 = 9, zcImplodedTerse = 10,
    zcBzip2 = 12, zcLzma = 14, zcTerse = 18, zcLz77 = 19, zcWavPack = 97, zcPpmd = 98
};

std::wstring CompressionMethodName(TZipCompression method);

// Bytes of a name or comment with the code page in which they are read.
struct TRawByteString {
    std::string Bytes;
    unsigned CodePage = 65001;
    bool operator==(const TRawByteString&) const = default;
};

inline constexpr uint16_t kFlagDataDescriptor = 0x0008;
inline constexpr uint16_t kFlagUtf8 = 0x0800;
inline constexpr uint16_t kFlagEncrypted = 0x0001;

inline constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
inline constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
inline constexpr uint32_t kEndRecordSignature = 0x06054B50;
inline constexpr uint32_t kZip64LocatorSignature = 0x07064B50;

// A 32-bit size or offset of all ones stands for a value kept in a ZIP64
// record: a reader refuses it, and the writer never writes it.
inline constexpr uint32_t kZip64Marker = 0xFFFFFFFFu;

inline constexpr int kLocalFixedSize = 26;    // after the signature
inline constexpr int kCentralFixedSize = 42;  // after the signature
inline constexpr int kEndFixedSize = 18;      // after the signature

struct TZipHeader {
    uint16_t MadeByVersion = 0;
    uint16_t RequiredVersion = 0;
    uint16_t Flag = 0;
    uint16_t CompressionMethod = 0;
    uint32_t ModifiedDateTime = 0;
    uint32_t CRC32 = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
    uint16_t FileNameLength = 0;
    uint16_t ExtraFieldLength = 0;
    uint16_t FileCommentLength = 0;
    uint16_t DiskNumberStart = 0;
    uint16_t InternalAttributes = 0;
    uint32_t ExternalAttributes = 0;
    uint32_t LocalHeaderOffset = 0;
    TRawByteString FileName;
    TBytes ExtraField;
    TRawByteString FileComment;

    bool operator==(const TZipHeader&) const = default;
};

using PZipHeader = TZipHeader*;

struct TZipEndRecord {
    uint16_t DiskNumber = 0;
    uint16_t DirectoryDiskNumber = 0;
    uint16_t DiskEntryCount = 0;
    uint16_t EntryCount = 0;
    uint32_t DirectorySize = 0;
    uint32_t DirectoryOffset = 0;
    uint16_t CommentLength = 0;
};

// The fixed blocks after each signature, little-endian.
void PackLocal(const TZipHeader& h, uint8_t out[kLocalFixedSize]);
void UnpackLocal(const uint8_t in[kLocalFixedSize], TZipHeader& h);
void PackCentral(const TZipHeader& h, uint8_t out[kCentralFixedSize]);
void UnpackCentral(const uint8_t in[kCentralFixedSize], TZipHeader& h);
void PackEnd(const TZipEndRecord& e, uint8_t out[kEndFixedSize]);
void UnpackEnd(const uint8_t in[kEndFixedSize], TZipEndRecord& e);

uint32_t GetLE32(const uint8_t* p);
void PutLE32(uint8_t* p, uint32_t v);

// Code page of names and comments under a header flag.
inline unsigned CodePageOfFlag(uint16_t flag) { return (flag & kFlagUtf8) ? 65001u : 932u; }

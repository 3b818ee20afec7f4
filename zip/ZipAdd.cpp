// Adding entries and packing a folder.
#include <filesystem>

#include <zlib.h>

#include "CodePage.h"
#include "ZipMessages.h"
#include "ZipNames.h"
#include "ZipSJIS.h"

namespace {

// Size of the buffer for the second, CRC-32 pass over the source.
constexpr int32_t kCrcBufferSize = 16385;

// Name, extra field and comment each have a 16-bit length in the records; the error names the
// entry by at most 260 bytes of its name.
void CheckFieldLengths(const TZipHeader& h) {
    if (h.FileName.Bytes.size() > 0xFFFF || h.ExtraField.size() > 0xFFFF || h.FileComment.Bytes.size() > 0xFFFF)
        throw EZipException(FormatText(zip_msg::FieldTooLong, {DecodeBytes(h.FileName.Bytes.substr(0, 260), h.FileName.CodePage)}));
}

}  // namespace

// Writes one entry at the end of the file data: the local header with provisional sizes and CRC,
// the data through the compressor for its method, then the header again with the final values; C
// is a separate central header or, with none given, L itself.
void TZipFile::Add(TStream& Data, TZipHeader LocalHeader, PZipHeader CentralHeader) {
    CheckWritable();
    TZipHeader& L = LocalHeader;
    TZipHeader& C = CentralHeader ? *CentralHeader : L;

    // Everything the records cannot hold is refused before a byte is written.
    if (FFiles.size() >= 0xFFFF) throw EZipException(zip_msg::TooManyEntries);
    CheckFieldLengths(L);
    CheckFieldLengths(C);
    const int64_t start = Data.Position();
    // The entry holds the stream from its current position to its end: Size 100 at Position 40
    // gives 60 bytes.
    const int64_t size = Data.Size() - start;
    if (size < 0) throw EReadError(rtl_msg::ReadError);
    if (size >= kZip64Marker)
        throw EZipException(FormatText(zip_msg::EntryTooLarge, {DecodeBytes(L.FileName.Bytes, L.FileName.CodePage)}));
    if (FEndFileData >= kZip64Marker) throw EZipException(zip_msg::ArchiveTooLarge);
    // Only the low byte of the method selects the handler.
    const TCompressionHandler handler = CompressionHandlers::Get(static_cast<TZipCompression>(L.CompressionMethod & 0xFF));

    TStream& s = *FStream;
    s.SetPosition(FEndFileData);
    L.LocalHeaderOffset = static_cast<uint32_t>(FEndFileData);
    if (L.MadeByVersion < 20) L.MadeByVersion = 20;
    if (L.RequiredVersion < 20) L.RequiredVersion = 20;
    L.FileNameLength = static_cast<uint16_t>(L.FileName.Bytes.size());
    L.ExtraFieldLength = static_cast<uint16_t>(L.ExtraField.size());
    // With one header serving for both, these lengths were set just above.
    if (&C != &L) {
        C.FileNameLength = static_cast<uint16_t>(C.FileName.Bytes.size());
        C.ExtraFieldLength = static_cast<uint16_t>(C.ExtraField.size());
    }
    C.FileCommentLength = static_cast<uint16_t>(C.FileComment.Bytes.size());

    uint8_t signature[4];
    PutLE32(signature, kLocalHeaderSignature);
    uint8_t fixed[kLocalFixedSize];
    PackLocal(L, fixed);
    WriteExactly(s, signature, 4);
    WriteExactly(s, fixed, kLocalFixedSize);
    if (L.FileNameLength) WriteExactly(s, L.FileName.Bytes.data(), L.FileNameLength);
    if (L.ExtraFieldLength) WriteExactly(s, L.ExtraField.data(), L.ExtraFieldLength);

    const int64_t dataStart = s.Position();
    L.UncompressedSize = static_cast<uint32_t>(size);
    {
        // Scoped so the compressor is gone before the end position is read.
        std::unique_ptr<TStream> compressor = (*handler.first)(s, *this, L);
        if (size > 0) compressor->CopyFrom(Data, size);
        compressor->Finish();
    }
    const int64_t dataEnd = s.Position();
    // The next entry or the directory starts where this one ends.
    if (dataEnd - dataStart >= kZip64Marker || dataEnd >= kZip64Marker) throw EZipException(zip_msg::ArchiveTooLarge);
    L.CompressedSize = static_cast<uint32_t>(dataEnd - dataStart);

    // Second pass over the source for the CRC-32; it must give the same number of bytes.
    Data.SetPosition(start);
    std::vector<uint8_t> buffer(kCrcBufferSize);
    uLong crc = crc32(0L, Z_NULL, 0);
    // A source giving fewer bytes than on the first pass raises EReadError instead of yielding a
    // CRC for other data.
    for (int64_t left = size; left > 0;) {
        auto want = static_cast<int32_t>(std::min<int64_t>(left, kCrcBufferSize));
        int32_t got = Data.Read(buffer.data(), want);
        if (got <= 0) throw EReadError(rtl_msg::ReadError);
        crc = crc32(crc, buffer.data(), static_cast<uInt>(got));
        left -= got;
    }
    L.CRC32 = static_cast<uint32_t>(crc);
    C.UncompressedSize = L.UncompressedSize;
    C.CompressedSize = L.CompressedSize;
    C.CRC32 = L.CRC32;
    // The directory must point at the local header that was written.
    C.LocalHeaderOffset = L.LocalHeaderOffset;

    // Only the fixed part is written again, just after the signature; name and extra field keep
    // their lengths and bytes.
    s.SetPosition(static_cast<int64_t>(L.LocalHeaderOffset) + 4);
    PackLocal(L, fixed);
    WriteExactly(s, fixed, kLocalFixedSize);
    FEndFileData = dataEnd;
    // C is stored by value, so with no central header given it carries every value set on L.
    FFiles.push_back(C);
}

namespace {

// A UTF-8 name sets the UTF-8 flag; otherwise the name is encoded in Shift-JIS and the flag is
// left as it was.
void EncodeName(TZipHeader& h, const std::wstring& name, bool utf8) {
    unsigned codePage = utf8 ? CP_UTF8_CODEPAGE : CP_SHIFT_JIS;
    if (utf8) h.Flag |= kFlagUtf8;
    h.FileName = {EncodeText(name, codePage), codePage};
    if (h.FileName.Bytes.size() > 0xFFFF) throw EZipException(FormatText(zip_msg::FieldTooLong, {name.substr(0, 260)}));
    h.FileNameLength = static_cast<uint16_t>(h.FileName.Bytes.size());
}

void CheckMethod(TZipCompression compression) {
    if (!CompressionHandlers::Contains(compression))
        throw EZipException(FormatText(zip_msg::NoCompressionHandler, {CompressionMethodName(compression)}));
}

}  // namespace

// The modified time comes from the file, 0 when it cannot be read; an empty archive name falls
// back to the file's own name part.
void TZipFile::Add(const std::wstring& FileName, const std::wstring& ArchiveFileName, TZipCompression Compression) {
    CheckWritable();
    CheckMethod(Compression);
    TFileStream source(FileName, TFileMode::fmOpenRead);
    TZipHeader h;
    h.CompressionMethod = Compression;
    TDateTimeParts modified;
    h.ModifiedDateTime = FileLastWriteLocal(FileName, modified) ? DateTimeToDos(modified) : 0;
    EncodeName(h, ArchiveFileName.empty() ? FileNamePart(FileName) : ArchiveFileName, FUTF8Support);
    Add(source, h, nullptr);
}

// Entries from a stream are stamped with the current local time.
void TZipFile::Add(TStream& Data, const std::wstring& ArchiveFileName, TZipCompression Compression) {
    CheckWritable();
    CheckMethod(Compression);
    TZipHeader h;
    h.CompressionMethod = Compression;
    h.ModifiedDateTime = DateTimeToDos(NowLocal());
    EncodeName(h, ArchiveFileName, FUTF8Support);
    Add(Data, h, nullptr);
}

// Wraps the bytes in a stream and takes the stream overload, so the entry is stamped with the
// current time.
void TZipFile::Add(const TBytes& Data, const std::wstring& ArchiveFileName, TZipCompression Compression) {
    CheckWritable();
    CheckMethod(Compression);
    TBytesStream source(Data);
    Add(source, ArchiveFileName, Compression);
}

// Packs every file below Path into a new archive, each named by its path relative to Path with '/'
// separators; folders themselves get no entries, and the archive is closed only if the whole
// listing succeeded.
void TZipFile::ZipDirectoryContents(const std::wstring& ZipFileName, const std::wstring& Path,
                                    TZipCompression Compression) {
    namespace fs = std::filesystem;
    if (Path.empty()) throw EZipException(zip_msg::EmptyFolder);
    TZipFile zip;
    zip.Open(ZipFileName, zmWrite);
    const std::wstring folder = IncludeTrailingDelimiter(Path);
    const fs::path root = ToFsPath(folder);
    std::error_code ec;
    if (!fs::is_directory(root, ec)) throw EDirectoryNotFoundException(rtl_msg::PathNotFound);
    const fs::path archive = ToFsPath(ZipFileName);

    // Folders that cannot be read are skipped rather than reported.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code typeEc;
        if (it->is_directory(typeEc)) continue;
        // The archive being written may lie in the folder; a copy of it inside itself is of no use.
        if (fs::equivalent(it->path(), archive, typeEc)) continue;
        const std::wstring full = FromFsPath(it->path());
        std::wstring name = full.substr(folder.size());
        for (auto& c : name)
            if (c == L'\\') c = L'/';
        zip.Add(full, name, Compression);
    }
    // A listing that broke off would leave an archive that silently lacks files.
    if (ec)
        throw EInOutError(FormatText(L"フォルダ %s の一覧を取得できません: %s", {folder, FromUtf8(ec.message())}));
    zip.Close();
}

// The archive object: open, close, central directory, names and comments.
#include <algorithm>

#include <zlib.h>

#include "CodePage.h"
#include "ScopeExit.h"
#include "ZipMessages.h"
#include "ZipSJIS.h"

namespace {

constexpr int64_t kMaxEndSearch = 65535 + 22;  // the longest comment plus the end record
// 1024 bytes of step plus 4: consecutive windows overlap by 4 bytes, so a signature lying across a
// window boundary is still seen whole in the next window.
constexpr int kWindowSize = 1028;

// Writes exactly length bytes; stored bytes longer than the recorded length are cut, and bytes
// shorter than it are refused before anything is written.
void WriteField(TStream& stream, const std::string& bytes, uint16_t length) {
    if (bytes.size() < length) throw EZipException(zip_msg::WriteError);
    if (length) WriteExactly(stream, bytes.data(), length);
}

// A zero length gives an empty string without touching the stream.
std::string ReadField(TStream& stream, uint16_t length) {
    std::string bytes(length, '\0');
    if (length) ReadExactly(stream, bytes.data(), length);
    return bytes;
}

}  // namespace

TZipFile::TZipFile() = default;

// Close can throw (too many entries, an archive too large, a failed write); a destructor cannot
// pass that on.
TZipFile::~TZipFile() {
    try {
        Close();
    } catch (...) {
        // See the class comment: Close() is called explicitly where it matters.
    }
}

void TZipFile::Open(const std::wstring& ZipFileName, TZipMode OpenMode) {
    Close();
    if (OpenMode == zmClosed) throw EZipException(zip_msg::InvalidArgument);
    TFileMode fileMode = OpenMode == zmRead ? TFileMode::fmOpenRead
                         : OpenMode == zmReadWrite ? TFileMode::fmOpenReadWrite
                                                   : TFileMode::fmCreate;
    auto file = std::make_unique<TFileStream>(ZipFileName, fileMode);
    // The file stream is stored only after Open has finished: Open(stream) calls Close, which
    // resets FFileStream, so storing it earlier would destroy the file in use. If Open throws, the
    // unique_ptr closes the file.
    Open(*file, OpenMode);
    FFileStream = std::move(file);
}

void TZipFile::Open(TStream& ZipFileStream, TZipMode OpenMode) {
    Close();
    if (OpenMode == zmClosed) throw EZipException(zip_msg::InvalidArgument);
    // zmReadWrite on an empty stream is allowed: ReadCentralDirectory finds no entries and the
    // archive starts fresh.
    if (OpenMode == zmRead && ZipFileStream.Size() == 0) throw EZipException(zip_msg::StreamReadError);
    FStream = &ZipFileStream;
    // Local header offsets from the central directory are added to this position when entries are
    // located.
    FStartFileData = ZipFileStream.Position();
    // A new archive starts at the start of its stream, whatever was written before.
    FEndFileData = 0;
    if (OpenMode == zmRead || OpenMode == zmReadWrite) {
        // If reading the directory throws, the object is left with no stream and no entries; FMode
        // is still zmClosed from Close, since it is set only below.
        TScopeExit stayClosed([this] {
            FStream = nullptr;
            FFiles.clear();
        });
        ReadCentralDirectory();
        stayClosed.Release();
    }
    // The mode is set last, so any failure above leaves the object closed.
    FMode = OpenMode;
}

void TZipFile::Close() {
    // The reset runs on every exit, including a throw from the size checks or a write, so even a
    // failed Close leaves the object closed.
    TScopeExit reset([this] {
        FMode = zmClosed;
        FFiles.clear();
        FArchive = {};
        FStream = nullptr;
        FFileStream.reset();
    });
    if (FMode != zmReadWrite && FMode != zmWrite) return;

    // Refuse what the 16- and 32-bit fields cannot hold before writing anything.
    if (FFiles.size() > 0xFFFF) throw EZipException(zip_msg::TooManyEntries);
    int64_t directorySize = 0;
    // Each record takes its 4-byte signature, the fixed part and its three variable fields.
    for (const auto& h : FFiles) directorySize += 4 + kCentralFixedSize + h.FileNameLength + h.ExtraFieldLength + h.FileCommentLength;
    // Offsets and sizes at or past the marker value cannot be stored in the 32-bit fields of the
    // classic end record.
    if (FEndFileData >= kZip64Marker || directorySize >= kZip64Marker) throw EZipException(zip_msg::ArchiveTooLarge);

    TStream& s = *FStream;
    // The directory is written where the entry data ends, over any old directory in zmReadWrite.
    s.SetPosition(FEndFileData);
    uint8_t signature[4];
    uint8_t fixed[kCentralFixedSize];
    for (const auto& h : FFiles) {
        PutLE32(signature, kCentralHeaderSignature);
        WriteExactly(s, signature, 4);
        PackCentral(h, fixed);
        WriteExactly(s, fixed, kCentralFixedSize);
        WriteField(s, h.FileName.Bytes, h.FileNameLength);
        WriteField(s, std::string(h.ExtraField.begin(), h.ExtraField.end()), h.ExtraFieldLength);
        WriteField(s, h.FileComment.Bytes, h.FileCommentLength);
    }
    TZipEndRecord end;
    end.DiskEntryCount = end.EntryCount = static_cast<uint16_t>(FFiles.size());
    // The directory size is measured from the bytes actually written, not from the estimate above.
    end.DirectorySize = static_cast<uint32_t>(s.Position() - FEndFileData);
    end.DirectoryOffset = static_cast<uint32_t>(FEndFileData);
    // The comment is cut to what the 16-bit length field can hold.
    if (FComment.size() > 0xFFFF) FComment.resize(0xFFFF);
    end.CommentLength = static_cast<uint16_t>(FComment.size());
    PutLE32(signature, kEndRecordSignature);
    WriteExactly(s, signature, 4);
    uint8_t endBytes[kEndFixedSize];
    PackEnd(end, endBytes);
    WriteExactly(s, endBytes, kEndFixedSize);
    WriteField(s, FComment, end.CommentLength);
    // Bytes left behind the new end record (an old, longer directory or a
    // failed entry) could hold an end-record signature that a reader, which
    // searches from the end, would take for ours.
    int64_t end_pos = s.Position();
    if (s.Size() > end_pos) s.SetSize(end_pos);
}

// Searches backwards from the end of the stream for the end-record signature, taking the one
// nearest the end whose fixed part lies inside the stream, and reads the archive comment into
// FComment as it goes.
bool TZipFile::FindEndOfCentralDirectory(TZipEndRecord& EndRecord, int64_t& EndRecordPos) {
    TStream& s = *FStream;
    const int64_t size = s.Size();
    const int64_t span = std::min(size, kMaxEndSearch);
    uint8_t window[kWindowSize];
    // back starts at 4 so the first pass reads the last 1028 bytes. Example: a 500-byte stream
    // gives span 500, back 500, base 0, one window of 500 bytes, then the loop ends. A stream of 4
    // bytes or fewer is never searched and gives false.
    int64_t back = 4;
    while (back < span) {
        back = std::min<int64_t>(back + 1024, span);
        const int64_t base = size - back;
        s.SetPosition(base);
        const int32_t length = static_cast<int32_t>(std::min<int64_t>(kWindowSize, back));
        ReadExactly(s, window, length);
        // The window is scanned from its end towards its start, so the candidate nearest the end
        // of the stream is taken first.
        for (int32_t start = length - 4; start >= 0; --start) {
            if (GetLE32(window + start) != kEndRecordSignature) continue;
            const int64_t pos = base + start;
            uint8_t record[kEndFixedSize];
            // The fixed part is copied from the window when it lies inside it, and otherwise read
            // from the stream.
            if (start + 4 + kEndFixedSize <= length) {
                std::copy(window + start + 4, window + start + 4 + kEndFixedSize, record);
            } else if (pos + 4 + kEndFixedSize <= size) {
                s.SetPosition(pos + 4);
                ReadExactly(s, record, kEndFixedSize);
            } else {
                continue;  // a record cut short by the end of the stream
            }
            UnpackEnd(record, EndRecord);
            FComment.clear();
            if (EndRecord.CommentLength) {
                s.SetPosition(pos + 4 + kEndFixedSize);
                FComment.resize(EndRecord.CommentLength);
                // A comment cut short by the end of the stream keeps only the bytes that were
                // there.
                int32_t got = s.Read(FComment.data(), EndRecord.CommentLength);
                FComment.resize(static_cast<size_t>(std::max(got, 0)));
            }
            EndRecordPos = pos;
            return true;
        }
    }
    return false;
}

void TZipFile::ReadCentralDirectory() {
    FFiles.clear();
    TStream& s = *FStream;
    // An empty stream is an archive with no entries.
    if (s.Size() == 0) return;
    TZipEndRecord end;
    int64_t endPos = 0;
    if (!FindEndOfCentralDirectory(end, endPos)) throw EZipException(zip_msg::ReadError);
    // A ZIP64 locator alone does not make the archive need ZIP64 (Info-ZIP
    // writes one whenever its input is a pipe); only classic fields that
    // hold the markers for values kept in ZIP64 records do. A count of
    // 0xFFFF is a true count unless a locator says otherwise.
    bool zip64Locator = false;
    // The ZIP64 locator is 20 bytes long and lies directly before the end record, so its signature
    // would start at endPos - 20.
    if (endPos >= 20) {
        uint8_t locator[4];
        s.SetPosition(endPos - 20);
        // A short read counts as no locator.
        zip64Locator = s.Read(locator, 4) == 4 && GetLE32(locator) == kZip64LocatorSignature;
    }
    if (end.DirectorySize == kZip64Marker || end.DirectoryOffset == kZip64Marker ||
        (zip64Locator && (end.EntryCount == 0xFFFF || end.DiskEntryCount == 0xFFFF)))
        throw EZipException(zip_msg::Zip64Archive);
    // The directory lies before its end record; an offset past it would make
    // zmReadWrite write the new directory far beyond the end of the stream.
    if (end.DirectoryOffset > endPos) throw EZipException(zip_msg::ReadError);
    s.SetPosition(end.DirectoryOffset);
    // In zmReadWrite, Close writes the new directory from here, over the old one.
    FEndFileData = end.DirectoryOffset;
    uint8_t signature[4];
    uint8_t fixed[kCentralFixedSize];
    // At most 65,535 records: no growth of the list on the way.
    FFiles.reserve(end.EntryCount);
    // What a plan made of this archive is checked against.
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto sum = [&crc](const void* bytes, size_t size) {
        crc = crc32(crc, static_cast<const Bytef*>(bytes), static_cast<uInt>(size));
    };
    // Exactly EntryCount records are read; a missing or wrong signature on any of them fails the
    // whole open.
    for (uint32_t i = 0; i < end.EntryCount; ++i) {
        if (s.Read(signature, 4) != 4 || GetLE32(signature) != kCentralHeaderSignature)
            throw EZipException(zip_msg::InvalidCentralHeader);
        TZipHeader h;
        ReadExactly(s, fixed, kCentralFixedSize);
        sum(fixed, kCentralFixedSize);
        UnpackCentral(fixed, h);
        // Each entry's own flag decides the code page of its name and comment.
        unsigned codePage = CodePageOfFlag(h.Flag);
        h.FileName = {ReadField(s, h.FileNameLength), codePage};
        std::string extra = ReadField(s, h.ExtraFieldLength);
        h.FileComment = {ReadField(s, h.FileCommentLength), codePage};
        sum(h.FileName.Bytes.data(), h.FileName.Bytes.size());
        sum(extra.data(), extra.size());
        sum(h.FileComment.Bytes.data(), h.FileComment.Bytes.size());
        h.ExtraField.assign(extra.begin(), extra.end());
        // Sizes and offsets of all ones stand for values in a ZIP64 extra field.
        if (h.CompressedSize == kZip64Marker || h.UncompressedSize == kZip64Marker || h.LocalHeaderOffset == kZip64Marker)
            throw EZipException(zip_msg::Zip64Archive);
        // One entry without the UTF-8 flag turns FUTF8Support off; nothing here turns it on.
        if (!(h.Flag & kFlagUtf8)) FUTF8Support = false;
        FFiles.push_back(std::move(h));
    }
    FArchive = {static_cast<uint32_t>(crc), end.DirectoryOffset, end.DirectorySize, end.EntryCount};
}

// Only the end record is looked for; the central directory is not read. Any Exception, such as a
// file that cannot be opened, gives false.
bool TZipFile::IsValid(const std::wstring& ZipFileName) {
    try {
        TFileStream file(ZipFileName, TFileMode::fmOpenRead);
        TZipFile zip;
        zip.FStream = &file;
        TZipEndRecord end;
        int64_t pos = 0;
        bool found = zip.FindEndOfCentralDirectory(end, pos);
        zip.FStream = nullptr;
        return found;
    } catch (const Exception&) {
        return false;
    }
}

void TZipFile::CheckIndex(int32_t Index) const {
    // The cast turns a negative index into a huge unsigned value, so one comparison refuses both:
    // -1 becomes 0xFFFFFFFF.
    if (static_cast<uint32_t>(Index) >= FFiles.size()) throw EArgumentOutOfRangeException(rtl_msg::ArgumentOutOfRange);
}

void TZipFile::CheckWritable() const {
    if (FMode != zmReadWrite && FMode != zmWrite) throw EZipException(zip_msg::NoFileOpenWrite);
}

void TZipFile::CheckReadable() const {
    if (FMode != zmRead && FMode != zmReadWrite) throw EZipException(zip_msg::NoFileOpenRead);
}

int32_t TZipFile::FileCount() const {
    if (FMode == zmClosed) throw EZipException(zip_msg::NoFileOpen);
    return static_cast<int32_t>(FFiles.size());
}

TZipHeader TZipFile::FileInfo(int32_t Index) const {
    if (FMode == zmClosed) throw EZipException(zip_msg::NoFileOpen);
    CheckIndex(Index);
    return FFiles[static_cast<size_t>(Index)];
}

std::vector<TZipHeader> TZipFile::FileInfos() const {
    if (FMode == zmClosed) throw EZipException(zip_msg::NoFileOpen);
    return FFiles;
}

std::wstring TZipFile::FileName(int32_t Index) const {
    // FileInfo checks that the archive is open and the index is in range.
    const TZipHeader h = FileInfo(Index);
    return DecodeBytes(h.FileName.Bytes, h.FileName.CodePage);
}

std::vector<std::wstring> TZipFile::FileNames() const {
    if (FMode == zmClosed) throw EZipException(zip_msg::NoFileOpen);
    std::vector<std::wstring> names;
    names.reserve(FFiles.size());
    for (const auto& h : FFiles) names.push_back(DecodeBytes(h.FileName.Bytes, h.FileName.CodePage));
    return names;
}

std::wstring TZipFile::FileComment(int32_t Index) const {
    const TZipHeader h = FileInfo(Index);
    return DecodeBytes(h.FileComment.Bytes, h.FileComment.CodePage);
}

void TZipFile::SetFileComment(int32_t Index, const std::wstring& Value) {
    CheckWritable();
    CheckIndex(Index);
    TZipHeader h = FFiles[static_cast<size_t>(Index)];
    // The text is cut to 65535 characters first, but the encoded bytes can still be longer when
    // characters take several bytes (30,000 three-byte characters give 90,000 bytes), which the
    // check below refuses.
    std::wstring text = Value.substr(0, 65535);
    // Encode by the entry's own flag: that is how a reader decodes it.
    unsigned codePage = CodePageOfFlag(h.Flag);
    std::string bytes = EncodeText(text, codePage);
    if (bytes.size() > 0xFFFF) throw EZipException(FormatText(zip_msg::FieldTooLong, {FileName(Index)}));
    h.FileComment = {std::move(bytes), codePage};
    h.FileCommentLength = static_cast<uint16_t>(h.FileComment.Bytes.size());
    FFiles[static_cast<size_t>(Index)] = std::move(h);
}

void TZipFile::SetUTF8Support(bool Value) {
    // Setting the value already in force needs no writable archive.
    if (Value == FUTF8Support) return;
    CheckWritable();
    // The setting may change only before any entry exists.
    if (!FFiles.empty()) throw EZipException(zip_msg::FileNotEmpty);
    FUTF8Support = Value;
}

int32_t TZipFile::IndexOf(const std::wstring& FileName) const {
    // Every name is decoded and compared exactly; the first match wins, and -1 means none, also
    // when the archive is closed and has no entries.
    for (size_t i = 0; i < FFiles.size(); ++i)
        if (DecodeBytes(FFiles[i].FileName.Bytes, FFiles[i].FileName.CodePage) == FileName) return static_cast<int32_t>(i);
    return -1;
}

void TZipFile::RegisterCompressionHandler(TZipCompression Compression, TStreamConstructor CompressStream,
                                          TStreamConstructor DecompressStream) {
    // Replaces any pair already registered for the method, program-wide.
    CompressionHandlers::Register(Compression, std::move(CompressStream), std::move(DecompressStream));
}

// Reading entries and extracting them below a folder.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>

#include "CodePage.h"
#include "FileNameRules.h"
#include "ScopeExit.h"
#include "ZipMessages.h"
#include "ZipNames.h"
#include "ZipSJIS.h"

namespace {

constexpr int32_t kCopyBlock = 256 * 1024;
#ifdef _WIN32
constexpr int kFileExists = 80;  // ERROR_FILE_EXISTS
#else
constexpr int kFileExists = EEXIST;
#endif

void RemoveQuietly(const std::wstring& fileName) {
    std::error_code ec;
    std::filesystem::remove(ToFsPath(fileName), ec);
}

// A name beside the output that nothing has yet: an entry unpacked before
// may itself carry the name we would write to first. The names a check
// allows for are all there is.
std::wstring FreeTemporaryName(const std::wstring& out) {
    std::error_code ec;
    for (int n = 0; n <= kMaxTemporarySuffixNumber; ++n) {
        const std::wstring temp = out + kTemporarySuffix + (n ? std::to_wstring(n) : L"");
        if (std::filesystem::symlink_status(ToFsPath(temp), ec).type() == std::filesystem::file_type::not_found)
            return temp;
    }
    throw EFCreateError(FormatText(rtl_msg::CreateError, {ExpandFileName(out), SysErrorMessage(kFileExists)}));
}

// Reads an entry's data to its end in blocks, handing each to out. The
// entry stream itself stops at the recorded size and checks it and the
// CRC-32, so one loop serves every entry, with a data descriptor or not.
void CopyEntryData(TEntryStream& data, TStream& out) {
    // A block no larger than the entry: archives of many small files should
    // not pay for a large buffer each.
    const auto blockSize = static_cast<int32_t>(std::clamp<int64_t>(data.Size(), 1, kCopyBlock));
    const auto block = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(blockSize));
    for (;;) {
        const int32_t got = data.Read(block.get(), blockSize);
        if (got == 0) break;
        out.WriteBuffer(block.get(), got);
    }
}

}  // namespace

std::unique_ptr<TEntryStream> TZipFile::OpenEntry(int32_t Index, TZipHeader& LocalHeader) {
    LocalHeader = TZipHeader{};
    CheckReadable();
    if (static_cast<uint32_t>(Index) >= FFiles.size()) throw EZipException(zip_msg::FileNotFound);
    const TZipHeader& central = FFiles[static_cast<size_t>(Index)];
    if (central.Flag & kFlagEncrypted) throw EZipException(FormatText(zip_msg::EncryptedEntry, {FileName(Index)}));

    TStream& s = *FStream;
    s.SetPosition(FStartFileData + central.LocalHeaderOffset);
    TZipHeader local;
    ReadLocalHeader(s, local, true);
    if (local.Flag & kFlagEncrypted) throw EZipException(FormatText(zip_msg::EncryptedEntry, {FileName(Index)}));
    const int64_t dataStart = s.Position();

    auto handler = CompressionHandlers::Get(static_cast<TZipCompression>(central.CompressionMethod & 0xFF));
    // The central sizes are the true ones, also when bit 3 left the local ones empty.
    auto data = std::make_unique<TEntryDataStream>(s, dataStart, central.CompressedSize);
    auto codec = (*handler.second)(*data, *this, local);
    auto stream = std::make_unique<TEntryStream>(std::move(data), std::move(codec), central.CRC32,
                                                 central.UncompressedSize, FileName(Index));
    LocalHeader = std::move(local);
    return stream;
}

void TZipFile::Read(int32_t Index, std::unique_ptr<TStream>& Stream, TZipHeader& LocalHeader) {
    Stream = OpenEntry(Index, LocalHeader);
}

void TZipFile::Read(const std::wstring& FileName, std::unique_ptr<TStream>& Stream, TZipHeader& LocalHeader) {
    Read(IndexOf(FileName), Stream, LocalHeader);
}

void TZipFile::Read(int32_t Index, TBytes& Bytes) {
    Bytes.clear();
    TZipHeader local;
    std::unique_ptr<TEntryStream> stream = OpenEntry(Index, local);
    // The array grows with the data that arrives rather than trusting the
    // recorded size up front; the stream never gives more than that size.
    TBytesStream out;
    try {
        CopyEntryData(*stream, out);
    } catch (const EReadError&) {
        throw EZipException(zip_msg::ReadError);
    }
    Bytes = out.TakeBytes();
}

void TZipFile::Read(const std::wstring& FileName, TBytes& Bytes) { Read(IndexOf(FileName), Bytes); }

void TZipFile::Extract(int32_t Index, const std::wstring& Path, bool CreateSubdirs) {
    CheckReadable();
    if (static_cast<uint32_t>(Index) >= FFiles.size()) throw EZipException(zip_msg::FileNotFound);
    if (CreateSubdirs) {
        CheckExtractable(Index);
    } else {
        // Only the file part is joined to Path; it alone must stay there. The
        // caller names the one file it wants, so the rules against names that
        // could meet another entry's file do not apply. A part of dots and
        // spaces alone other than ".." has an empty key: Windows reads it as
        // Path itself.
        const std::wstring filePart = FileNamePart(EntryPath(FileName(Index), kPathDelim));
        const bool namesPathItself = !filePart.empty() && FileNameKey(filePart).empty();
        if (CheckRelativeName(filePart).Fault == TNameFault::Outside || namesPathItself)
            throw EZipException(FormatText(zip_msg::UnsafeEntryName, {FileName(Index)}));
    }
    ExtractOne(Index, Path, CreateSubdirs);
}

void TZipFile::Extract(const std::wstring& FileName, const std::wstring& Path, bool CreateSubdirs) {
    CheckReadable();
    Extract(IndexOf(FileName), Path, CreateSubdirs);
}

void TZipFile::ExtractOne(int32_t Index, const std::wstring& Path, bool CreateSubdirs) {
    TZipHeader local;
    std::unique_ptr<TEntryStream> data = OpenEntry(Index, local);
    const std::wstring out = EntryOutputPath(Path, FileName(Index), CreateSubdirs);
    if (CreateSubdirs) {
        const std::wstring dir = ExtractFileDir(out);
        int error = 0;
        if (!dir.empty() && !ForceDirectories(dir, error)) {
            if (DriveMissing(dir)) throw EDirectoryNotFoundException(rtl_msg::DriveNotFound);
            throw EFCreateError(FormatText(rtl_msg::CreateError, {ExpandFileName(out), SysErrorMessage(error)}));
        }
    }
    if (out.empty() || IsPathDelim(out.back())) return;  // a folder entry

    // Write beside the target and move it into place only when complete and
    // checked, so a failure leaves any earlier file of that name as it was.
    const std::wstring temp = FreeTemporaryName(out);
    TScopeExit removeTemp([&temp] { RemoveQuietly(temp); });
    {
        TFileStream file(temp, TFileMode::fmCreate, &out);
        CopyEntryData(*data, file);
    }
    int error = 0;
    if (!MoveFileReplacing(temp, out, error))
        throw EFCreateError(FormatText(rtl_msg::CreateError, {ExpandFileName(out), SysErrorMessage(error)}));
    removeTemp.Release();
}

void TZipFile::TestEntry(int32_t Index) {
    TZipHeader local;
    std::unique_ptr<TEntryStream> data = OpenEntry(Index, local);
    TNullStream nowhere;
    CopyEntryData(*data, nowhere);
}

void TZipFile::ExtractAll(const std::wstring& Path) {
    CheckReadable();
    // Refuse the whole archive before writing anything when one entry must not be written.
    CheckArchive(Path, false);
    const auto count = static_cast<int32_t>(FFiles.size());
    for (int32_t i = 0; i < count; ++i) ExtractOne(i, Path, true);
}

void TZipFile::ExtractZipFile(const std::wstring& ZipFileName, const std::wstring& Path) {
    TZipFile zip;
    zip.Open(ZipFileName, zmRead);
    zip.ExtractAll(Path);
    zip.Close();
}

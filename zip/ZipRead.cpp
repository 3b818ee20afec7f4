// Reading entries and extracting them below a folder.
#include <algorithm>
#include <filesystem>
#include <memory>

#include "CodePage.h"
#include "ScopeExit.h"
#include "ZipMessages.h"
#include "ZipNames.h"
#include "ZipSJIS.h"

namespace {

constexpr int32_t kCopyBlock = 256 * 1024;

// Reading one byte past the expected end must find nothing: a longer
// entry is as wrong as a shorter one.
bool HasMoreData(TStream& stream) {
    uint8_t extra;
    return stream.Read(&extra, 1) != 0;
}

void RemoveQuietly(const std::wstring& fileName) {
    std::error_code ec;
    std::filesystem::remove(ToFsPath(fileName), ec);
}

// A name beside the output that nothing has yet: an entry unpacked before
// may itself carry the name we would write to first.
std::wstring FreeTemporaryName(const std::wstring& out) {
    std::wstring temp = out + L".~unzip";
    std::error_code ec;
    for (int n = 1; std::filesystem::symlink_status(ToFsPath(temp), ec).type() != std::filesystem::file_type::not_found;
         ++n)
        temp = out + L".~unzip" + std::to_wstring(n);
    return temp;
}

// Reads an entry's data to its end in blocks, handing each to out when
// there is one. Without bit 3 exactly the recorded size must come
// (EReadError otherwise, as the platform's copy raises it); with bit 3
// the data runs to its own end. Then the size and the CRC-32 are checked.
void CopyEntryData(TEntryStream& data, const TZipHeader& central, const TZipHeader& local, TStream* out) {
    const bool sized = !(local.Flag & kFlagDataDescriptor);
    // A block no larger than a sized entry: archives of many small files
    // should not pay for a large buffer each.
    const auto blockSize = sized ? static_cast<int32_t>(std::clamp<int64_t>(central.UncompressedSize, 1, kCopyBlock))
                                 : kCopyBlock;
    const auto block = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(blockSize));
    if (sized) {
        for (int64_t left = central.UncompressedSize; left > 0;) {
            const auto chunk = static_cast<int32_t>(std::min<int64_t>(left, blockSize));
            data.ReadBuffer(block.get(), chunk);
            if (out) out->WriteBuffer(block.get(), chunk);
            left -= chunk;
        }
        // An entry without data bytes is empty whatever its method; nothing is read.
        if (central.CompressedSize > 0 && HasMoreData(data)) throw EReadError(rtl_msg::ReadError);
    } else {
        for (;;) {
            const int32_t got = data.Read(block.get(), blockSize);
            if (out) out->WriteBuffer(block.get(), got);
            if (got < blockSize) break;
        }
    }
    data.CheckEnd();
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
    uint8_t signature[4];
    ReadExactly(s, signature, 4);
    if (GetLE32(signature) != kLocalHeaderSignature) throw EZipException(zip_msg::InvalidLocalHeader);
    uint8_t fixed[kLocalFixedSize];
    ReadExactly(s, fixed, kLocalFixedSize);
    TZipHeader local;
    UnpackLocal(fixed, local);
    local.FileName.CodePage = CodePageOfFlag(local.Flag);
    local.FileName.Bytes.resize(local.FileNameLength);
    if (local.FileNameLength) ReadExactly(s, local.FileName.Bytes.data(), local.FileNameLength);
    local.ExtraField.resize(local.ExtraFieldLength);
    if (local.ExtraFieldLength) ReadExactly(s, local.ExtraField.data(), local.ExtraFieldLength);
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
    const TZipHeader& central = FFiles[static_cast<size_t>(Index)];
    TScopeExit dropPartial([&Bytes] { Bytes.clear(); });
    try {
        if (!(local.Flag & kFlagDataDescriptor)) {
            const int64_t size = central.UncompressedSize;
            // Grow with the data that arrives rather than trusting the size up front.
            while (static_cast<int64_t>(Bytes.size()) < size) {
                size_t have = Bytes.size();
                auto chunk = static_cast<int32_t>(std::min<int64_t>(size - static_cast<int64_t>(have), 1 << 20));
                Bytes.resize(have + static_cast<size_t>(chunk));
                if (stream->Read(Bytes.data() + have, chunk) != chunk) throw EZipException(zip_msg::ReadError);
            }
            // An entry without data bytes is empty whatever its method; nothing is read.
            if (central.CompressedSize > 0 && HasMoreData(*stream)) throw EZipException(zip_msg::ReadError);
        } else {
            size_t held = 0;
            Bytes.resize(4096);
            for (;;) {
                auto want = static_cast<int32_t>(Bytes.size() - held);
                int32_t got = stream->Read(Bytes.data() + held, want);
                held += static_cast<size_t>(std::max(got, 0));
                if (got < want) break;
                Bytes.resize(Bytes.size() * 2);
            }
            Bytes.resize(held);
        }
        stream->CheckEnd();
    } catch (const EReadError&) {
        // Data cut short by the end of the archive.
        throw EZipException(zip_msg::ReadError);
    }
    dropPartial.Release();
}

void TZipFile::Read(const std::wstring& FileName, TBytes& Bytes) { Read(IndexOf(FileName), Bytes); }

void TZipFile::Extract(int32_t Index, const std::wstring& Path, bool CreateSubdirs) {
    CheckReadable();
    if (static_cast<uint32_t>(Index) >= FFiles.size()) throw EZipException(zip_msg::FileNotFound);
    if (CreateSubdirs) {
        CheckExtractable(Index);
    } else {
        // Only the file part is joined to Path; it alone must stay there.
        const std::wstring filePart = FileNamePart(MapEntrySeparators(FileName(Index), kPathDelim));
        if (!IsSafeEntryName(filePart)) throw EZipException(FormatText(zip_msg::UnsafeEntryName, {FileName(Index)}));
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
    const TZipHeader& central = FFiles[static_cast<size_t>(Index)];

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
        CopyEntryData(*data, central, local, &file);
    }
    int error = 0;
    if (!MoveFileReplacing(temp, out, error))
        throw EFCreateError(FormatText(rtl_msg::CreateError, {ExpandFileName(out), SysErrorMessage(error)}));
    removeTemp.Release();
}

void TZipFile::TestEntry(int32_t Index) {
    TZipHeader local;
    std::unique_ptr<TEntryStream> data = OpenEntry(Index, local);
    CopyEntryData(*data, FFiles[static_cast<size_t>(Index)], local, nullptr);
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

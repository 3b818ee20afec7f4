// Reading entries and extracting them below a folder.
#include <algorithm>
#include <memory>

#include "CodePage.h"
#include "EntryFiles.h"
#include "FileNameRules.h"
#include "ScopeExit.h"
#include "Unpacking.h"
#include "ZipMessages.h"
#include "ZipNames.h"
#include "ZipSJIS.h"

namespace {

// Writes the entry's data as the file out, at once. It is tried in place,
// created exclusively: what stands there is not truncated but written
// beside and renamed over when complete and checked, so it is old or new,
// never half. A failure removes what it wrote.
void WriteEntryFile(TEntryStream& data, const std::wstring& out) {
    std::unique_ptr<TFileStream> file;
    std::wstring written;  // the file this call created
    TScopeExit removeWritten([&file, &written] {
        file.reset();  // a file still open cannot be deleted on Windows
        if (!written.empty()) RemoveQuietly(written);
    });
    if ((file = TFileStream::CreateNew(out))) {
        written = out;
        CopyEntryData(data, *file);
        file.reset();
        removeWritten.Release();
        return;
    }
    int suffix = 0;
    file = CreateBeside(out, suffix);
    written = BesideName(out, suffix);
    CopyEntryData(data, *file);
    file.reset();
    int error = 0;
    if (!MoveFileReplacing(written, out, error))
        throw EFCreateError(FormatText(rtl_msg::CreateError, {ExpandFileName(out), SysErrorMessage(error)}));
    removeWritten.Release();
}

// A folder that an output needs, with every missing one above it; out names
// the output in the error.
void ForceFolder(const std::wstring& dir, const std::wstring& out) {
    int error = 0;
    if (dir.empty() || ForceDirectories(dir, error)) return;
    if (DriveMissing(dir)) throw EDirectoryNotFoundException(rtl_msg::DriveNotFound);
    throw EFCreateError(FormatText(rtl_msg::CreateError, {ExpandFileName(out), SysErrorMessage(error)}));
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
    if (CreateSubdirs) ForceFolder(ExtractFileDir(out), out);
    if (out.empty() || IsPathDelim(out.back())) return;  // a folder entry
    WriteEntryFile(*data, out);
}

void TZipFile::ExtractPlanned(const std::wstring& Base, const TUnpackPlan& Plan) {
    TUnpacking unpacking(*this, Base);
    const auto count = static_cast<int32_t>(FFiles.size());
    for (int32_t i = 0; i < count; ++i) {
        TZipHeader local;
        std::unique_ptr<TEntryStream> data = OpenEntry(i, local);
        unpacking.Write(i, *data, Plan.Entry(i));
    }
    unpacking.Finish();
}

void TZipFile::TestEntry(int32_t Index) {
    TZipHeader local;
    std::unique_ptr<TEntryStream> data = OpenEntry(Index, local);
    TNullStream nowhere;
    CopyEntryData(*data, nowhere);
}

void TZipFile::ExtractAll(const std::wstring& Path) {
    CheckReadable();
    // Refuse the whole archive before writing anything when one entry must
    // not be written; the same walk asks the disk what stands there.
    const TUnpackPlan plan = CheckArchive(Path, false, StandingAt).TakePlan();
    ExtractPlanned(TUnpackPlan::BaseOf(Path), plan);
}

void TZipFile::ExtractAll(const std::wstring& Path, const TUnpackPlan& Checked) {
    CheckReadable();
    const std::wstring base = TUnpackPlan::BaseOf(Path);
    if (!Checked.IsFor(base, FArchive)) return ExtractAll(Path);
    ExtractPlanned(base, Checked);
}

void TZipFile::ExtractZipFile(const std::wstring& ZipFileName, const std::wstring& Path) {
    TZipFile zip;
    zip.Open(ZipFileName, zmRead);
    zip.ExtractAll(Path);
    zip.Close();
}

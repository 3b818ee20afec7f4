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

// A new file beside the output, of a name nothing has yet: an entry
// unpacked before may itself carry the name we would take first. Taken
// names are skipped as their creation meets them; the names a check allows
// for are all there is.
std::unique_ptr<TFileStream> CreateBeside(const std::wstring& out, std::wstring& temp) {
    for (int n = 0; n <= kMaxTemporarySuffixNumber; ++n) {
        const std::wstring name = out + kTemporarySuffix + (n ? std::to_wstring(n) : L"");
        if (auto file = TFileStream::CreateNew(name, &out)) {
            temp = name;
            return file;
        }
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

// Writes the entry's data as the file out. Where nothing stood at the check
// (replaces false) the file is created there, exclusively: what another
// program put there since is not truncated but replaced as any other file.
// A replaced file is written beside and renamed over when complete and
// checked, so it is old or new, never half. A failure removes what it wrote.
void WriteEntryFile(TEntryStream& data, const std::wstring& out, bool replaces) {
    std::unique_ptr<TFileStream> file;
    std::wstring written;  // the file this call created
    TScopeExit removeWritten([&file, &written] {
        file.reset();  // a file still open cannot be deleted on Windows
        if (!written.empty()) RemoveQuietly(written);
    });
    if (!replaces && (file = TFileStream::CreateNew(out))) {
        written = out;
        CopyEntryData(data, *file);
        file.reset();
        removeWritten.Release();
        return;
    }
    file = CreateBeside(out, written);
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

// Makes the folders of a plan as the entries need them, each once, and the
// folder unpacked into before the first.
class TPlannedFolders {
public:
    TPlannedFolders(const std::wstring& path, const TUnpackPlan& plan)
        : FPath(path), FPlan(plan), FMade(plan.FolderCount(), false) {}

    void Need(int32_t folder, const std::wstring& out) {
        if (!FPathMade) {
            // The folder of a file right in it: the folder itself.
            ForceFolder(ExtractFileDir(FPath + L"x"), out);
            FPathMade = true;
        }
        // The missing ones from the nearest upwards, made from the top down.
        FChain.clear();
        for (int32_t at = folder; at != TUnpackPlan::kNoFolder && !FMade[static_cast<size_t>(at)];
             at = FPlan.Folder(at).Parent)
            FChain.push_back(at);
        for (auto at = FChain.rbegin(); at != FChain.rend(); ++at) {
            const std::wstring dir = FPath + FromUtf8(FPlan.Folder(*at).PathUtf8);
            int error = 0;
            // What changed since the check (a file or folder gone or come)
            // takes the long way, which names the output when it fails.
            if (!MakeFolder(dir, error)) ForceFolder(dir, out);
            FMade[static_cast<size_t>(*at)] = true;
        }
    }

private:
    const std::wstring& FPath;  // TUnpackPlan::BaseOf the folder
    const TUnpackPlan& FPlan;
    std::vector<bool> FMade;
    std::vector<int32_t> FChain;
    bool FPathMade = false;
};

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
    // What stands there is not known: tried in place, exclusively, first.
    WriteEntryFile(*data, out, false);
}

void TZipFile::ExtractPlanned(const std::wstring& Base, const TUnpackPlan& Plan) {
    TPlannedFolders folders(Base, Plan);
    const auto count = static_cast<int32_t>(FFiles.size());
    for (int32_t i = 0; i < count; ++i) {
        TZipHeader local;
        std::unique_ptr<TEntryStream> data = OpenEntry(i, local);
        const std::wstring out = EntryOutputPath(Base, FileName(i), true);
        const TUnpackPlan::TEntry& planned = Plan.Entry(i);
        folders.Need(planned.Folder, out);
        if (out.empty() || IsPathDelim(out.back())) continue;  // a folder entry
        WriteEntryFile(*data, out, planned.Replaces);
    }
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
    const TZipOutputs outputs = CheckArchive(Path, false, StandingAt);
    ExtractPlanned(TUnpackPlan::BaseOf(Path), outputs.Plan());
}

void TZipFile::ExtractAll(const std::wstring& Path, const TZipOutputs& Checked) {
    CheckReadable();
    const std::wstring base = TUnpackPlan::BaseOf(Path);
    if (!Checked.Plan().IsFor(base, FFiles.size())) return ExtractAll(Path);
    ExtractPlanned(base, Checked.Plan());
}

void TZipFile::ExtractZipFile(const std::wstring& ZipFileName, const std::wstring& Path) {
    TZipFile zip;
    zip.Open(ZipFileName, zmRead);
    zip.ExtractAll(Path);
    zip.Close();
}

#include "Unpacking.h"

#include <algorithm>

#include "EntryFiles.h"
#include "Exceptions.h"
#include "FileSystem.h"
#include "ZipMessages.h"
#include "ZipNames.h"
#include "ZipSJIS.h"

namespace {

// How many of the files that are new already a refused rename names.
constexpr size_t kNamedNewFiles = 5;

[[noreturn]] void RaiseCreateError(const std::wstring& out, int error) {
    throw EFCreateError(FormatText(rtl_msg::CreateError, {ExpandFileName(out), SysErrorMessage(error)}));
}

// Visits the folders of an output below the folder unpacked into (its
// first `start` characters), from the segment `from` down, the topmost
// first: visit(folder, segment).
template <class TVisit>
void ForEachFolder(const std::wstring& out, size_t start, size_t from, const TVisit& visit) {
    size_t segment = 0;
    for (size_t at = start; (at = out.find(kPathDelim, at)) != std::wstring::npos; ++at, ++segment)
        if (segment >= from) visit(out.substr(0, at), segment);
}

}  // namespace

TUnpacking::TUnpacking(const TZipFile& Zip, const std::wstring& Base)
    : FZip(Zip), FBase(Base), FWritten(static_cast<size_t>(Zip.FileCount())) {}

TUnpacking::~TUnpacking() {
    if (!FFinished) TakeBack();
}

// Below the base as every entry's path is joined to it.
std::wstring TUnpacking::OutputOf(int32_t Entry) const { return EntryOutputPath(FBase, FZip.FileName(Entry), true); }

void TUnpacking::Write(int32_t Entry, TEntryStream& Data, const TUnpackPlan::TEntry& Planned) {
    const std::wstring out = OutputOf(Entry);
    if (!FBaseMade) {
        // The folder of a file right in it: the folder itself.
        ForceFolder(ExtractFileDir(FBase + L"x"), Entry, out);
        FBaseMade = true;
    }
    MakeFolders(Entry, out, Planned.MakeFrom);
    if (out.empty() || IsPathDelim(out.back())) return;  // a folder entry

    // A folder gone since the check is made again by the write that misses it.
    const auto makeFolder = [&] { ForceFolder(ExtractFileDir(out), Entry, out); };
    TWritten& written = FWritten[static_cast<size_t>(Entry)];
    // Created exclusively: what another program put there since the check
    // is not truncated but replaced as any other file.
    if (!Planned.Replaces) {
        if (auto file = TFileStream::CreateNew(out, nullptr, makeFolder)) {
            written.InPlace = true;
            CopyEntryData(Data, *file);
            return;
        }
    }
    int suffix = 0;
    const auto file = CreateBeside(out, suffix, makeFolder);
    written.Beside = static_cast<int16_t>(suffix);
    CopyEntryData(Data, *file);
}

void TUnpacking::MakeFolders(int32_t Entry, const std::wstring& Out, uint16_t From) {
    if (From == TUnpackPlan::kMakesNone) return;
    TWritten& written = FWritten[static_cast<size_t>(Entry)];
    ForEachFolder(Out, FBase.size(), From, [&](const std::wstring& folder, size_t segment) {
        int error = 0;
        bool made = false;
        if (MakeFolder(folder, error, &made)) {
            if (made) written.MadeFrom = std::min(written.MadeFrom, static_cast<uint16_t>(segment));
            return;
        }
        if (!IsFolderMissingError(error)) RaiseFolderFault(folder, Entry, Out, error);
        ForceFolder(folder, Entry, Out);
    });
}

void TUnpacking::ForceFolder(const std::wstring& Folder, int32_t Entry, const std::wstring& Out) {
    int error = 0;
    if (Folder.empty() || ForceDirectories(Folder, error, &FForced)) return;
    RaiseFolderFault(Folder, Entry, Out, error);
}

void TUnpacking::RaiseFolderFault(const std::wstring& Folder, int32_t Entry, const std::wstring& Out, int Error) {
    if (DriveMissing(Folder)) throw EDirectoryNotFoundException(rtl_msg::DriveNotFound);
    // A file where the release makes a folder (one the target wrote as it
    // closed, say) is named as the check names it.
    ForEachFolder(Out, FBase.size(), 0, [&](const std::wstring& folder, size_t) {
        if (folder.size() <= Folder.size() && StandingAt(folder).Kind == TStanding::File)
            throw EZipException(FormatText(zip_msg::FileInTheWay,
                                           {FZip.FileName(Entry), folder.substr(FBase.size()), folder}));
    });
    RaiseCreateError(Out, Error);
}

void TUnpacking::Finish() {
    // All that the system would refuse is met before anything is replaced.
    for (size_t i = 0; i < FWritten.size(); ++i) {
        if (FWritten[i].Beside < 0) continue;
        const std::wstring out = OutputOf(static_cast<int32_t>(i));
        int error = 0;
        if (!CanReplace(out, error)) RaiseCreateError(out, error);
    }
    Rename();
    FFinished = true;
}

void TUnpacking::Rename() {
    std::vector<std::wstring> named;  // the first of the files new already
    size_t renamed = 0;
    for (size_t i = 0; i < FWritten.size(); ++i) {
        TWritten& written = FWritten[i];
        if (written.Beside < 0) continue;
        const auto entry = static_cast<int32_t>(i);
        const std::wstring out = OutputOf(entry);
        int error = 0;
        if (!MoveFileReplacing(BesideName(out, written.Beside), out, error)) {
            // Something opened the file since it was asked.
            if (renamed == 0) RaiseCreateError(out, error);
            std::wstring list;
            for (const std::wstring& name : named) list += (list.empty() ? L"" : L"、") + name;
            if (renamed > named.size())
                list += FormatText(zip_msg::MoreNewFiles, {std::to_wstring(renamed - named.size())});
            throw EFCreateError(FormatText(zip_msg::PartlyReplaced, {ExpandFileName(out), SysErrorMessage(error), list}));
        }
        written.Beside = -1;  // in place: no longer this unpacking's to take back
        if (renamed++ < kNamedNewFiles) named.push_back(out.substr(FBase.size()));
    }
}

void TUnpacking::TakeBack() noexcept {
    try {
        std::vector<std::wstring> folders = std::move(FForced);
        for (size_t i = 0; i < FWritten.size(); ++i) {
            const TWritten& written = FWritten[i];
            if (!written.InPlace && written.Beside < 0 && written.MadeFrom == TUnpackPlan::kMakesNone) continue;
            const std::wstring out = OutputOf(static_cast<int32_t>(i));
            if (written.InPlace) RemoveQuietly(out);
            if (written.Beside >= 0) RemoveQuietly(BesideName(out, written.Beside));
            if (written.MadeFrom != TUnpackPlan::kMakesNone)
                ForEachFolder(out, FBase.size(), written.MadeFrom,
                              [&folders](const std::wstring& folder, size_t) { folders.push_back(folder); });
        }
        // The deepest first: a folder's path is longer than its parent's.
        std::sort(folders.begin(), folders.end(),
                  [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); });
        for (const std::wstring& folder : folders) RemoveFolderIfEmpty(folder);
    } catch (...) {
        // What cannot be named cannot be taken back; the error on its way says what failed.
    }
}

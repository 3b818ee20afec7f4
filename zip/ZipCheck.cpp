// The checks a whole archive must pass before any of it is unpacked:
// ExtractAll makes them before it writes, Verify makes them and reads every
// entry's data as well.
#include <algorithm>
#include <cstdio>

#include "CodePage.h"
#include "FileNameRules.h"
#include "ZipDeflate.h"
#include "ZipMessages.h"
#include "ZipNames.h"
#include "ZipOutputs.h"
#include "ZipSJIS.h"

namespace {

// Where an entry's local header and data lie in the archive stream.
struct TExtent {
    int64_t Start;
    int64_t End;
    int32_t Index;
};

// Called inside a catch block: raises the fault on its way as an
// EZipException that names the entry.
[[noreturn]] void RaiseForEntry(const std::wstring& name, const TZipHeader& central) {
    try {
        throw;
    } catch (const EZDecompressionError& e) {
        throw EZipException(FormatText(zip_msg::CorruptData, {name, e.Message()}));
    } catch (const EReadError&) {
        throw EZipException(FormatText(zip_msg::SizeMismatch, {name, std::to_wstring(central.UncompressedSize)}));
    } catch (const EListError&) {
        const auto method = static_cast<TZipCompression>(central.CompressionMethod & 0xFF);
        throw EZipException(FormatText(zip_msg::UnsupportedMethod, {name, CompressionMethodName(method)}));
    } catch (const EArgumentException&) {
        throw EZipException(FormatText(zip_msg::InvalidNameChars, {name}));
    } catch (const EZipLocalHeaderError& e) {
        throw EZipException(FormatText(zip_msg::BadLocalHeader, {name, e.Message()}));
    }
}

// Several central records over the same bytes would unpack them again and
// again (an archive many times larger unpacked than packed).
void CheckOverlaps(std::vector<TExtent> extents, const TZipOutputs::TNames& names) {
    std::sort(extents.begin(), extents.end(),
              [](const TExtent& a, const TExtent& b) { return a.Start != b.Start ? a.Start < b.Start : a.Index < b.Index; });
    for (size_t i = 1; i < extents.size(); ++i) {
        if (extents[i].Start >= extents[i - 1].End) continue;
        const auto [first, second] = std::minmax(extents[i - 1].Index, extents[i].Index);
        throw EZipException(FormatText(zip_msg::OverlappingEntries, {names(first), names(second)}));
    }
}

// A path that a program which is not long-path aware cannot create: the
// file with the suffix of its temporary name, or a folder on its way.
void CheckPathLength(const std::wstring& name, const std::wstring& out, bool folderEntry) {
    if (kMaxFilePathLength == static_cast<size_t>(-1)) return;
    std::wstring full = ExpandFileName(out);
    if (folderEntry && !full.empty() && IsPathDelim(full.back())) full.pop_back();
    const std::wstring folder = folderEntry ? full : ExtractFileDir(full);
    const size_t fileLength = folderEntry ? 0 : full.size() + kLongestTemporarySuffix;
    if (fileLength > kMaxFilePathLength || folder.size() > kMaxFolderPathLength) {
        const bool byFile = fileLength > kMaxFilePathLength;
        throw EZipException(FormatText(
            zip_msg::PathTooLong, {name, full, std::to_wstring(byFile ? fileLength : folder.size()),
                                   std::to_wstring(byFile ? kMaxFilePathLength : kMaxFolderPathLength)}));
    }
}

// "E3 83 87": a name that cannot be shown as text is named by its bytes.
std::wstring HexBytes(const std::string& bytes) {
    std::wstring hex;
    for (unsigned char b : bytes) {
        wchar_t digits[4];
        std::swprintf(digits, 4, hex.empty() ? L"%02X" : L" %02X", b);
        hex += digits;
    }
    return hex;
}

}  // namespace

void TZipFile::CheckExtractable(int32_t Index) const {
    const TZipHeader& h = FFiles[static_cast<size_t>(Index)];
    // Decoding would put replacement characters into the name: it would be
    // unpacked under a name the archive never meant.
    if (!IsValidInCodePage(h.FileName.Bytes, h.FileName.CodePage)) {
        const wchar_t* codePage = h.FileName.CodePage == CP_SHIFT_JIS ? L"Shift-JIS (UTF-8 フラグなし)" : L"UTF-8";
        throw EZipException(FormatText(zip_msg::UndecodableName, {HexBytes(h.FileName.Bytes), codePage}));
    }
    const std::wstring name = FileName(Index);
    CheckEntryName(name, name);
    if (h.Flag & kFlagEncrypted) throw EZipException(FormatText(zip_msg::EncryptedEntry, {name}));
}

// One read of the fixed local header: its name and extra lengths, with the
// central compressed size, give where the entry ends.
int64_t TZipFile::LocalExtentEnd(int32_t Index) {
    const TZipHeader& central = FFiles[static_cast<size_t>(Index)];
    const int64_t start = FStartFileData + central.LocalHeaderOffset;
    FStream->SetPosition(start);
    TZipHeader local;
    ReadLocalHeader(*FStream, local, false);
    return start + 4 + kLocalFixedSize + local.FileNameLength + local.ExtraFieldLength + central.CompressedSize;
}

TZipOutputs TZipFile::CheckArchive(const std::wstring& Path, bool NameEntryInFaults, const TZipOutputs::TProbe& Probe) {
    const auto count = static_cast<int32_t>(FFiles.size());
    const TZipOutputs::TNames names = [this](int32_t entry) { return FileName(entry); };
    TZipOutputs outputs;
    outputs.SetArchive(FArchive);
    outputs.Reserve(FFiles.size());
    std::vector<TExtent> extents;
    extents.reserve(FFiles.size());
    for (int32_t i = 0; i < count; ++i) {
        const TZipHeader& header = FFiles[static_cast<size_t>(i)];
        try {
            CheckExtractable(i);
            const int64_t start = FStartFileData + header.LocalHeaderOffset;
            extents.push_back({start, LocalExtentEnd(i), i});
        } catch (const Exception&) {
            if (!NameEntryInFaults) throw;
            RaiseForEntry(FileName(i), header);
        }
        const std::wstring name = FileName(i);
        const std::wstring path = EntryPath(name, kPathDelim);
        // An empty path is the folder itself.
        if (!path.empty()) CheckPathLength(name, EntryOutputPath(Path, name, true), path.back() == kPathDelim);
        outputs.Add(i, path, header.UncompressedSize);
    }
    // What stands in the way is left to the write that meets it, which
    // names the file and the system's reason.
    outputs.Walk({}, Probe ? Path : std::wstring(), Probe, names, TZipOutputs::TInTheWay::LeaveToTheWrite);
    CheckOverlaps(std::move(extents), names);
    return outputs;
}

TZipOutputs TZipFile::Verify(const std::wstring& Path) {
    CheckReadable();
    TZipOutputs outputs = CheckArchive(Path, true);
    const auto count = static_cast<int32_t>(FFiles.size());
    for (int32_t i = 0; i < count; ++i) {
        try {
            TestEntry(i);
        } catch (const Exception&) {
            RaiseForEntry(FileName(i), FFiles[static_cast<size_t>(i)]);
        }
    }
    return outputs;
}

// The checks a whole archive must pass before any of it is unpacked:
// ExtractAll makes them before it writes, Verify makes them and reads every
// entry's data as well.
#include <algorithm>
#include <unordered_map>

#include "Paths.h"
#include "ZipDeflate.h"
#include "ZipMessages.h"
#include "ZipNames.h"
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
    } catch (const EZipException& e) {
        if (e.Message() == zip_msg::InvalidLocalHeader || e.Message() == zip_msg::ReadError)
            throw EZipException(FormatText(zip_msg::BadLocalHeader, {name, e.Message()}));
        throw;
    }
}

// Several central records over the same bytes would unpack them again and
// again (an archive many times larger unpacked than packed).
void CheckOverlaps(std::vector<TExtent> extents, const std::vector<std::wstring>& names) {
    std::sort(extents.begin(), extents.end(),
              [](const TExtent& a, const TExtent& b) { return a.Start != b.Start ? a.Start < b.Start : a.Index < b.Index; });
    for (size_t i = 1; i < extents.size(); ++i) {
        if (extents[i].Start >= extents[i - 1].End) continue;
        const auto [first, second] = std::minmax(extents[i - 1].Index, extents[i].Index);
        throw EZipException(FormatText(zip_msg::OverlappingEntries, {names[first], names[second]}));
    }
}

// Two entries must not write one file, and no file may stand where another
// entry needs a folder; paths compare as Windows compares them.
std::vector<TZipOutputFile> CheckOutputPaths(const std::vector<std::wstring>& names,
                                             const std::vector<TZipHeader>& headers) {
    std::vector<TZipOutputFile> files;
    std::vector<std::pair<std::wstring, size_t>> fileKeys;
    std::unordered_map<std::wstring, size_t> fileOf, folderOf;  // key -> first entry
    for (size_t i = 0; i < names.size(); ++i) {
        const std::wstring path = MapEntrySeparators(names[i], L'\\');
        if (path.empty()) continue;
        const std::wstring key = FileNameKey(path);
        if (path.back() == L'\\') {
            folderOf.emplace(key, i);
        } else {
            auto [it, fresh] = fileOf.emplace(key, i);
            if (!fresh) throw EZipException(FormatText(zip_msg::DuplicateEntry, {names[it->second], names[i]}));
            fileKeys.emplace_back(key, i);
            files.push_back({path, headers[i].UncompressedSize});
        }
        for (size_t p = key.find(L'\\'); p != std::wstring::npos; p = key.find(L'\\', p + 1))
            folderOf.emplace(key.substr(0, p), i);
    }
    for (const auto& [key, i] : fileKeys) {
        auto folder = folderOf.find(key);
        if (folder != folderOf.end())
            throw EZipException(FormatText(zip_msg::FileFolderClash, {names[i], names[folder->second]}));
    }
    return files;
}

}  // namespace

void TZipFile::CheckExtractable(int32_t Index) const {
    const TZipHeader& h = FFiles[static_cast<size_t>(Index)];
    std::wstring name = FileName(Index);
    if (!IsSafeEntryName(name)) throw EZipException(FormatText(zip_msg::UnsafeEntryName, {name}));
    if (HasInvalidPathChars(name)) throw EArgumentException(rtl_msg::InvalidPathChars);
    if (!NamesAFile(name)) throw EZipException(FormatText(zip_msg::NoFileName, {name}));
    if (h.Flag & kFlagEncrypted) throw EZipException(FormatText(zip_msg::EncryptedEntry, {name}));
}

// One read of the fixed local header: its name and extra lengths, with the
// central compressed size, give where the entry ends.
int64_t TZipFile::LocalExtentEnd(int32_t Index) {
    const TZipHeader& central = FFiles[static_cast<size_t>(Index)];
    const int64_t start = FStartFileData + central.LocalHeaderOffset;
    uint8_t header[4 + kLocalFixedSize];
    FStream->SetPosition(start);
    ReadExactly(*FStream, header, sizeof header);
    if (GetLE32(header) != kLocalHeaderSignature) throw EZipException(zip_msg::InvalidLocalHeader);
    TZipHeader local;
    UnpackLocal(header + 4, local);
    return start + static_cast<int64_t>(sizeof header) + local.FileNameLength + local.ExtraFieldLength +
           central.CompressedSize;
}

std::vector<TZipOutputFile> TZipFile::CheckArchive([[maybe_unused]] const std::wstring& Path, bool NameEntryInFaults) {
    const auto count = static_cast<int32_t>(FFiles.size());
    std::vector<std::wstring> names;
    std::vector<TExtent> extents;
    names.reserve(FFiles.size());
    extents.reserve(FFiles.size());
    for (int32_t i = 0; i < count; ++i) {
        names.push_back(FileName(i));
        try {
            CheckExtractable(i);
            const int64_t start = FStartFileData + FFiles[static_cast<size_t>(i)].LocalHeaderOffset;
            extents.push_back({start, LocalExtentEnd(i), i});
        } catch (const Exception&) {
            if (!NameEntryInFaults) throw;
            RaiseForEntry(names.back(), FFiles[static_cast<size_t>(i)]);
        }
    }
    std::vector<TZipOutputFile> files = CheckOutputPaths(names, FFiles);
    CheckOverlaps(std::move(extents), names);
    return files;
}

std::vector<TZipOutputFile> TZipFile::Verify(const std::wstring& Path) {
    CheckReadable();
    std::vector<TZipOutputFile> files = CheckArchive(Path, true);
    const auto count = static_cast<int32_t>(FFiles.size());
    for (int32_t i = 0; i < count; ++i) {
        try {
            TestEntry(i);
        } catch (const Exception&) {
            RaiseForEntry(FileName(i), FFiles[static_cast<size_t>(i)]);
        }
    }
    return files;
}

// The checks a whole archive must pass before any of it is unpacked:
// ExtractAll makes them before it writes, Verify makes them and reads every
// entry's data as well.
#include <algorithm>
#include <unordered_map>

#include "FileNameRules.h"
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
    } catch (const EZipLocalHeaderError& e) {
        throw EZipException(FormatText(zip_msg::BadLocalHeader, {name, e.Message()}));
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

// The output paths as a tree of segments, each folder and file a node keyed
// by its parent and its segment as Windows compares it: memory grows with
// the names' total length, however deep they go.
class TOutputTree {
public:
    // The node of Segment below Parent (0: the folder unpacked into).
    size_t Child(size_t parent, const std::wstring& segment) {
        auto [it, fresh] = FIds.try_emplace(TKey{parent, FileNameKey(segment)}, FNodes.size());
        if (fresh) FNodes.emplace_back();
        return it->second;
    }
    // The first entry that writes the node as a file, and the first that
    // needs it as a folder; -1 when none does.
    struct TNode {
        int64_t FileOf = -1;
        int64_t FolderOf = -1;
    };
    TNode& operator[](size_t node) { return FNodes[node]; }

private:
    struct TKey {
        size_t Parent;
        std::wstring Segment;
        bool operator==(const TKey&) const = default;
    };
    struct THash {
        size_t operator()(const TKey& key) const {
            return std::hash<std::wstring>()(key.Segment) ^ (key.Parent * 0x9E3779B97F4A7C15ull);
        }
    };
    std::unordered_map<TKey, size_t, THash> FIds;
    std::vector<TNode> FNodes{1};
};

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

// Two entries must not write one file, no file may stand where another
// entry needs a folder, and every path must be one that can be created;
// paths compare as Windows compares them.
std::vector<TZipOutputFile> CheckOutputPaths(const std::wstring& folder, const std::vector<std::wstring>& names,
                                             const std::vector<TZipHeader>& headers) {
    std::vector<TZipOutputFile> files;
    TOutputTree tree;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::wstring path = MapEntrySeparators(names[i], L'\\');
        if (path.empty()) continue;
        const bool folderEntry = path.back() == L'\\';
        CheckPathLength(names[i], EntryOutputPath(folder, names[i], true), folderEntry);
        size_t node = 0;
        for (size_t start = 0; start < path.size();) {
            const size_t end = std::min(path.find(L'\\', start), path.size());
            if (end > start) {
                node = tree.Child(node, path.substr(start, end - start));
                auto& n = tree[node];
                if (end < path.size()) {
                    if (n.FolderOf < 0) n.FolderOf = static_cast<int64_t>(i);
                    if (n.FileOf >= 0)
                        throw EZipException(FormatText(zip_msg::FileFolderClash, {names[n.FileOf], names[i]}));
                } else {
                    if (n.FileOf >= 0)
                        throw EZipException(FormatText(zip_msg::DuplicateEntry, {names[n.FileOf], names[i]}));
                    if (n.FolderOf >= 0)
                        throw EZipException(FormatText(zip_msg::FileFolderClash, {names[i], names[n.FolderOf]}));
                    n.FileOf = static_cast<int64_t>(i);
                }
            }
            start = end + 1;
        }
        if (!folderEntry) files.push_back({path, headers[i].UncompressedSize});
    }
    return files;
}

}  // namespace

void TZipFile::CheckExtractable(int32_t Index) const {
    const TZipHeader& h = FFiles[static_cast<size_t>(Index)];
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

std::vector<TZipOutputFile> TZipFile::CheckArchive(const std::wstring& Path, bool NameEntryInFaults) {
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
    std::vector<TZipOutputFile> files = CheckOutputPaths(Path, names, FFiles);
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

#include "ZipOutputs.h"

#include <algorithm>
#include <cstring>

#include "CodePage.h"
#include "Exceptions.h"
#include "FileNameRules.h"
#include "FileSystem.h"
#include "ZipMessages.h"

namespace {

// Separates the segments of a key: below every character a name may hold,
// so that what lies below a folder sorts right after it.
constexpr char kKeySeparator = '\x01';

// The system's path delimiter, which is ASCII, as a byte of UTF-8.
constexpr char kPathByte = static_cast<char>(kPathDelim);

size_t CommonPrefix(std::string_view a, std::string_view b) {
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

}  // namespace

// The texts of the records, in blocks that never move.
class TZipOutputs::TArena {
public:
    std::string_view Store(std::string_view text) {
        if (FBlocks.empty() || FFree < text.size()) {
            const size_t size = std::max(kBlockSize, text.size());
            FBlocks.push_back(std::make_unique<char[]>(size));
            FAt = FBlocks.back().get();
            FFree = size;
        }
        std::memcpy(FAt, text.data(), text.size());
        const std::string_view stored(FAt, text.size());
        FAt += text.size();
        FFree -= text.size();
        return stored;
    }

private:
    static constexpr size_t kBlockSize = 1 << 20;
    std::vector<std::unique_ptr<char[]>> FBlocks;
    char* FAt = nullptr;
    size_t FFree = 0;
};

struct TZipOutputs::TRecord {
    std::string_view Key;
    std::string_view Path;  // without the trailing delimiter of a folder
    int64_t Size;
    int32_t Entry;
    TOutputKind Kind;
};

TZipOutputs::TZipOutputs() : FArena(std::make_unique<TArena>()) {}
TZipOutputs::~TZipOutputs() = default;
TZipOutputs::TZipOutputs(TZipOutputs&&) noexcept = default;
TZipOutputs& TZipOutputs::operator=(TZipOutputs&&) noexcept = default;

std::wstring TOutputNode::Path() const { return FromUtf8(PathUtf8); }
std::wstring TOutputNode::EntryPath() const { return FromUtf8(EntryPathUtf8); }

std::string TZipOutputs::KeyOf(const std::wstring& relativePath) {
    std::string key = ToUtf8(FileNameKey(relativePath));
    // UTF-8 never holds the byte of '\' inside another character.
    std::replace(key.begin(), key.end(), '\\', kKeySeparator);
    return key;
}

bool TZipOutputs::IsBelow(std::string_view key, std::string_view folderKey) {
    if (folderKey.empty()) return !key.empty();
    return key.size() > folderKey.size() && key.starts_with(folderKey) && key[folderKey.size()] == kKeySeparator;
}

void TZipOutputs::Reserve(size_t entries) { FRecords.reserve(entries); }

void TZipOutputs::Add(int32_t entry, const std::wstring& path, int64_t size) {
    FEntryCount = std::max(FEntryCount, static_cast<size_t>(entry) + 1);
    if (path.empty()) return;
    const bool folder = path.back() == kPathDelim;
    const std::wstring written = folder ? path.substr(0, path.size() - 1) : path;
    if (written.empty()) return;
    const std::string key = KeyOf(written);
    const std::string utf8 = ToUtf8(written);
    // The walk takes the segments of both in step.
    if (std::count(key.begin(), key.end(), kKeySeparator) != std::count(utf8.begin(), utf8.end(), kPathByte))
        throw EZipException(FormatText(zip_msg::UnsafeEntryName, {path}));
    FRecords.push_back({FArena->Store(key), FArena->Store(utf8), size, entry,
                        folder ? TOutputKind::Folder : TOutputKind::File});
    FFileCount += folder ? 0 : 1;
    FSorted = false;
}

void TZipOutputs::Walk(const TVisitor& visit, const std::wstring& folder, const TProbe& probe, const TNames& names,
                       TInTheWay inTheWay) {
    if (!FSorted) {
        // What lies below a folder comes right after it; equal keys by entry.
        std::sort(FRecords.begin(), FRecords.end(), [](const TRecord& a, const TRecord& b) {
            const int order = a.Key.compare(b.Key);
            return order != 0 ? order < 0 : a.Entry < b.Entry;
        });
        FSorted = true;
    }
    const std::wstring base = TUnpackPlan::BaseOf(folder);
    if (probe) FPlan.Start(base, FArchive, FEntryCount);
    const bool refuse = inTheWay == TInTheWay::Refuse;
    const auto nameOf = [&](int32_t entry, std::string_view path) {
        return names ? names(entry) : FromUtf8(path);
    };

    // The chain of nodes that holds the current one (the folder unpacked
    // into, which is there, holds them all).
    struct TFrame {
        size_t KeyLength;
        size_t Depth;  // its segments
        TOutputKind Kind;
        int32_t Entry;
        std::string_view RecordPath;  // of the record that made it
        bool OnDisk;
        bool ToMake;       // a folder the unpacking makes
        int32_t MinEntry;  // the first entry in it, or naming it
    };
    std::vector<TFrame> chain;
    std::string_view previous;

    // A folder is done when the walk leaves it: the first entry that needs
    // it is known then.
    const auto leave = [&] {
        const TFrame frame = chain.back();
        chain.pop_back();
        if (!probe) return;
        if (frame.ToMake) FPlan.MakesFolder(frame.MinEntry, frame.Depth - 1);
        if (!chain.empty()) chain.back().MinEntry = std::min(chain.back().MinEntry, frame.MinEntry);
    };

    const auto refuseInTheWay = [&](const TOutputNode& node, std::string_view recordPath) {
        const TStanding& standing = node.Standing;
        if (node.Kind == TOutputKind::Folder && standing.Kind == TStanding::File) {
            const std::wstring path = node.Path();
            if (!node.Implied) throw EZipException(FormatText(zip_msg::FileWhereFolderEntryGoes, {path, base + path}));
            throw EZipException(FormatText(zip_msg::FileInTheWay, {nameOf(node.Entry, recordPath), path, base + path}));
        }
        if (node.Kind == TOutputKind::File && standing.Kind == TStanding::Folder)
            throw EZipException(FormatText(zip_msg::FolderInTheWay, {nameOf(node.Entry, recordPath), base + node.Path()}));
        if (node.Kind == TOutputKind::File && standing.Kind == TStanding::File && standing.ReadOnly)
            throw EZipException(FormatText(zip_msg::ReadOnlyInTheWay, {nameOf(node.Entry, recordPath), base + node.Path()}));
    };

    // One node: what stands there, the rule, the visit.
    const auto arrive = [&](TOutputNode& node, bool parentOnDisk) {
        const std::string_view recordPath = node.EntryPathUtf8;
        if (probe && parentOnDisk) node.Standing = probe(base + node.Path());
        // The caller's own refusal of a node says more than what stands there.
        if (visit) visit(node);
        const TStanding& standing = node.Standing;
        const bool folder = node.Kind == TOutputKind::Folder;
        if (probe && !folder) FPlan.SetReplaces(node.Entry, standing.Kind != TStanding::Nothing);
        if (refuse) refuseInTheWay(node, recordPath);
        chain.push_back({node.Key.size(), chain.size() + 1, node.Kind, node.Entry, recordPath,
                         folder && standing.Kind == TStanding::Folder, folder && standing.Kind != TStanding::Folder,
                         node.Entry});
    };

    for (const TRecord& record : FRecords) {
        const std::string_view key = record.Key, path = record.Path;
        const size_t common = CommonPrefix(previous, key);
        previous = key;
        while (!chain.empty()) {
            const size_t length = chain.back().KeyLength;
            if (length <= common && (key.size() == length || key[length] == kKeySeparator)) break;
            leave();
        }
        if (!chain.empty()) {
            const TFrame& holder = chain.back();
            const bool same = holder.KeyLength == key.size();
            if (holder.Kind == TOutputKind::File) {
                // A file on the way: written again, or needed as a folder.
                const std::wstring file = nameOf(holder.Entry, holder.RecordPath);
                const std::wstring other = nameOf(record.Entry, path);
                if (same && record.Kind == TOutputKind::File)
                    throw EZipException(FormatText(zip_msg::DuplicateEntry, {file, other}));
                throw EZipException(FormatText(zip_msg::FileFolderClash, {file, other}));
            }
            if (same) {
                if (record.Kind == TOutputKind::File) {
                    throw EZipException(FormatText(zip_msg::FileFolderClash, {nameOf(record.Entry, path),
                                                                              nameOf(holder.Entry, holder.RecordPath)}));
                }
                // A folder named again.
                chain.back().MinEntry = std::min(holder.MinEntry, record.Entry);
                continue;
            }
        }
        size_t keyAt = chain.empty() ? 0 : chain.back().KeyLength + 1;
        // Another spelling of the same folders may be longer or shorter: the
        // path's own segments are counted.
        size_t pathAt = 0;
        for (size_t depth = chain.empty() ? 0 : chain.back().Depth; depth > 0; --depth)
            pathAt = path.find(kPathByte, pathAt) + 1;
        for (size_t keyEnd; (keyEnd = key.find(kKeySeparator, keyAt)) != std::string_view::npos;) {
            const size_t pathEnd = path.find(kPathByte, pathAt);
            const bool parentOnDisk = chain.empty() || chain.back().OnDisk;
            TOutputNode node;
            node.Implied = true;
            node.Entry = record.Entry;
            node.Key = key.substr(0, keyEnd);
            node.PathUtf8 = path.substr(0, pathEnd);
            node.EntryPathUtf8 = path;
            arrive(node, parentOnDisk);
            keyAt = keyEnd + 1;
            pathAt = pathEnd + 1;
        }
        const bool parentOnDisk = chain.empty() || chain.back().OnDisk;
        TOutputNode node;
        node.Kind = record.Kind;
        node.Entry = record.Entry;
        node.Size = record.Size;
        node.Key = key;
        node.PathUtf8 = node.EntryPathUtf8 = path;
        arrive(node, parentOnDisk);
    }
    while (!chain.empty()) leave();
    if (probe) FPlan.Finish();
}

TUnpackPlan TZipOutputs::TakePlan() {
    TUnpackPlan plan = std::move(FPlan);
    FPlan = TUnpackPlan();
    return plan;
}

// What unpacking an archive writes below its folder, as one tree: every
// file and every folder, the folders that its names only imply included.
// Each entry keeps two texts (its key and its path, in UTF-8) and nothing
// per folder level, so memory follows the names' total length however deep
// they go.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FileSystem.h"
#include "UnpackPlan.h"

enum class TOutputKind : uint8_t { Folder, File };

// One file or folder that unpacking writes (or finds and keeps: a folder).
struct TOutputNode {
    TOutputKind Kind = TOutputKind::Folder;
    bool Implied = false;  // a folder that no entry names itself
    int32_t Entry = -1;    // the entry that writes it; for an implied folder, one below it
    int64_t Size = 0;      // a file's recorded size
    TStanding Standing;    // what stands there now; Nothing when the disk was not asked
    std::string_view Key;  // TZipOutputs::KeyOf its path
    std::string_view PathUtf8;
    std::string_view EntryPathUtf8;
    // Its path below the folder as the entry writes it, with the system's
    // delimiters.
    std::wstring Path() const;
    // The path of the entry that writes it: for an implied folder, of the
    // entry below it that needs it.
    std::wstring EntryPath() const;
};

class TZipOutputs {
public:
    TZipOutputs();
    ~TZipOutputs();
    TZipOutputs(TZipOutputs&&) noexcept;
    TZipOutputs& operator=(TZipOutputs&&) noexcept;

    // Adds what an entry writes: its path as EntryPath gives it with the
    // system's delimiter, of a name that passed CheckRelativeName. A trailing
    // delimiter marks a folder; an empty path writes nothing. Every entry of
    // the archive is added, also those that write nothing.
    void Add(int32_t entry, const std::wstring& path, int64_t size);
    // Room for that many entries, so that adding them never copies the list.
    void Reserve(size_t entries);

    // The key of a relative path as nodes carry it: two paths are one file
    // on Windows exactly when their keys are equal.
    static std::string KeyOf(const std::wstring& relativePath);
    // Whether the key lies below the folder's key (not the folder itself).
    static bool IsBelow(std::string_view key, std::string_view folderKey);

    using TVisitor = std::function<void(const TOutputNode&)>;
    // What stands at a full path.
    using TProbe = std::function<TStanding(const std::wstring& fullPath)>;
    // An entry's name, for messages; its path when not given.
    using TNames = std::function<std::wstring(int32_t entry)>;

    // What the walk does with something in the way on disk.
    enum class TInTheWay { Refuse, LeaveToTheWrite };

    // Visits every node once, a folder before what lies below it, and
    // refuses with EZipException naming the entries: two entries writing one
    // file, and a file where another entry needs a folder. With a probe, the
    // disk below Folder is asked once for each node, and not below a folder
    // that is not there, and the walk refuses what stands in the way: a
    // folder where a file goes, a file where a folder goes, a read-only file
    // to replace (unless told to leave that to the write that meets it). The
    // node passed to Visit carries what stands there; Visit sees it before
    // the walk refuses what stands in the way. What a walk with a probe
    // found is kept as the plan of unpacking below Folder: each missing
    // folder is made by the first entry, in the archive's order, that lies
    // in it or names it.
    void Walk(const TVisitor& visit, const std::wstring& folder = {}, const TProbe& probe = {},
              const TNames& names = {}, TInTheWay inTheWay = TInTheWay::Refuse);

    size_t FileCount() const { return FFileCount; }
    // One more than the highest entry added.
    size_t EntryCount() const { return FEntryCount; }
    // The archive whose entries were added, which a plan is made for.
    void SetArchive(const TArchiveIdentity& archive) { FArchive = archive; }
    const TUnpackPlan& Plan() const { return FPlan; }
    // The plan, taken out: it lives on without the tree.
    TUnpackPlan TakePlan();

private:
    struct TRecord;
    class TArena;
    std::vector<TRecord> FRecords;
    std::unique_ptr<TArena> FArena;
    size_t FFileCount = 0;
    size_t FEntryCount = 0;
    bool FSorted = true;
    TArchiveIdentity FArchive;
    TUnpackPlan FPlan;
};

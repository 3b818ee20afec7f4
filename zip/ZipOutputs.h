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

enum class TOutputKind : uint8_t { Folder, File };

// What stands at a node's place on disk before anything is unpacked.
struct TStanding {
    enum TKind : uint8_t { Nothing, File, Folder };
    TKind Kind = Nothing;
    bool ReadOnly = false;
    int64_t Size = 0;  // of a file
};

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
    // delimiter marks a folder; an empty path writes nothing.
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

    // Visits every node once, a folder before what lies below it, and
    // refuses with EZipException naming the entries: two entries writing one
    // file, and a file where another entry needs a folder. With a probe, the
    // disk below Folder is asked once for each node, and not below a folder
    // that is not there, and the walk refuses what stands in the way: a
    // folder where a file goes, a file where a folder goes, a read-only file
    // to replace. The node passed to Visit carries what stands there; Visit
    // sees it before the walk refuses what stands in the way.
    void Walk(const TVisitor& visit, const std::wstring& folder = {}, const TProbe& probe = {},
              const TNames& names = {});

    size_t FileCount() const { return FFileCount; }

private:
    struct TRecord;
    class TArena;
    std::vector<TRecord> FRecords;
    std::unique_ptr<TArena> FArena;
    size_t FFileCount = 0;
    bool FSorted = true;
};

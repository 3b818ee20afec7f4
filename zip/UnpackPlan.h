// What the unpacking needs to know of the disk, as the walk of a check found
// it (TZipOutputs::Walk with a probe): for each entry, whether anything
// stands at its file's place, and from which of its own folders down it is
// the first entry to need folders that are missing. The unpacking asks the
// disk nothing that this answers. A few bytes per entry, and nothing that
// points into the walked tree: the plan outlives it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Which archive a plan was made of: its central directory as read.
struct TArchiveIdentity {
    uint32_t DirectoryCrc = 0;  // CRC-32 of the directory's bytes
    uint32_t DirectoryOffset = 0;
    uint32_t DirectorySize = 0;
    uint32_t EntryCount = 0;
    bool operator==(const TArchiveIdentity&) const = default;
};

class TUnpackPlan {
public:
    // No folder of the entry's path is its to make.
    static constexpr uint16_t kMakesNone = UINT16_MAX;

    struct TEntry {
        // The first folder the entry makes, by its index among the path's
        // segments (0: the topmost below the folder unpacked into); every
        // folder of its path from there down is made by it.
        uint16_t MakeFrom = kMakesNone;
        bool Replaces = false;  // something stands at its file's place
    };

    // The folder as paths below it are joined to it: with its trailing
    // delimiter, unless empty (the current folder).
    static std::wstring BaseOf(const std::wstring& folder);

    // A plan for unpacking this archive below this folder (BaseOf it),
    // empty until the walk fills it.
    void Start(const std::wstring& folder, const TArchiveIdentity& archive, size_t entries);
    void SetReplaces(int32_t entry, bool replaces);
    // The entry makes the folder at this segment of its path, and with it
    // every folder below it on its path.
    void MakesFolder(int32_t entry, size_t segment);
    // Done when the walk has gone through every node.
    void Finish() { FFinished = true; }

    // Whether the plan is whole and made for unpacking that archive below
    // that folder (BaseOf it).
    bool IsFor(const std::wstring& folder, const TArchiveIdentity& archive) const;
    TEntry Entry(int32_t entry) const;

private:
    std::wstring FBase;
    TArchiveIdentity FArchive;
    bool FFinished = false;
    std::vector<TEntry> FEntries;
};

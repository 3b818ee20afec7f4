// What the unpacking needs to know of the disk, as the walk of a check found
// it (TZipOutputs::Walk with a probe): the folders that are missing, in the
// walk's order, and for each entry the nearest of them that it needs and
// whether anything stands at its file's place. The unpacking asks the disk
// nothing that this answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TUnpackPlan {
public:
    static constexpr int32_t kNoFolder = -1;

    struct TFolder {
        std::string_view PathUtf8;  // below the folder unpacked into
        int32_t Parent;             // the nearest missing folder above it
    };
    struct TEntry {
        int32_t Folder = kNoFolder;  // the nearest missing folder it needs
        bool Replaces = false;       // something stands at its file's place
    };

    // The folder as paths below it are joined to it: with its trailing
    // delimiter, unless empty (the current folder).
    static std::wstring BaseOf(const std::wstring& folder);

    // A plan for unpacking below this folder (BaseOf it), empty until the
    // walk fills it.
    void Start(const std::wstring& folder, size_t entries);
    int32_t AddFolder(std::string_view pathUtf8, int32_t parent);
    void SetEntry(int32_t entry, int32_t folder, bool replaces);
    // Done when the walk has gone through every node.
    void Finish() { FFinished = true; }

    // Whether the plan is whole and made for unpacking these many entries
    // below that folder (BaseOf it).
    bool IsFor(const std::wstring& folder, size_t entries) const;
    const TEntry& Entry(int32_t entry) const;
    const TFolder& Folder(int32_t index) const { return FFolders[static_cast<size_t>(index)]; }
    size_t FolderCount() const { return FFolders.size(); }

private:
    std::wstring FBase;
    bool FFinished = false;
    std::vector<TFolder> FFolders;
    std::vector<TEntry> FEntries;
};

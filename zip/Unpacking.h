// One unpacking of a whole archive after its check, all or nothing: every
// file is written first (a new one in place, a replacing one beside its
// place), then every file to replace is asked whether it can be, and only
// then are the new versions renamed into place. A failure before the
// renames takes back everything this unpacking wrote and made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "UnpackPlan.h"
#include "ZipStreams.h"

class TZipFile;

class TUnpacking {
public:
    // Below Base (TUnpackPlan::BaseOf the folder), the entries of the open
    // archive, which names them.
    TUnpacking(const TZipFile& Zip, const std::wstring& Base);
    // Takes back what was written unless Finish was reached.
    ~TUnpacking();
    TUnpacking(const TUnpacking&) = delete;
    TUnpacking& operator=(const TUnpacking&) = delete;

    // Makes the entry's folders the plan gives it and writes its file, in
    // place or beside. Entries come in the archive's order.
    void Write(int32_t Entry, TEntryStream& Data, const TUnpackPlan::TEntry& Planned);
    // Makes sure that every file written beside can replace what stands at
    // its place, then renames each over it. Raises EFCreateError naming the
    // file and the system's reason; a rename refused after some succeeded
    // names the files that are new already too.
    void Finish();

private:
    // What one entry wrote.
    struct TWritten {
        uint16_t MadeFrom = TUnpackPlan::kMakesNone;  // the first folder of its path it made
        int16_t Beside = -1;                          // the suffix of its file beside its place; -1: none
        bool InPlace = false;                         // its file, made where none stood
    };

    std::wstring OutputOf(int32_t Entry) const;
    void MakeFolders(int32_t Entry, const std::wstring& Out, uint16_t From);
    void ForceFolder(const std::wstring& Folder, int32_t Entry, const std::wstring& Out);
    [[noreturn]] void RaiseFolderFault(const std::wstring& Folder, int32_t Entry, const std::wstring& Out, int Error);
    void Rename();
    void TakeBack() noexcept;

    const TZipFile& FZip;
    const std::wstring FBase;
    std::vector<TWritten> FWritten;
    // Folders made because the disk no longer had them where the plan
    // expected them: rare, so kept by name.
    std::vector<std::wstring> FForced;
    bool FBaseMade = false;
    bool FFinished = false;
};

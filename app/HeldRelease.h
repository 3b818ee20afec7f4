// The downloaded release, held from its download until it has been
// unpacked: the download's own open file, never closed in between, and
// opened without sharing, so that no one else can read, write, rename or
// delete it meanwhile. The check and the unpacking both read this one
// handle: what was checked is what is unpacked.
#pragma once

#include <memory>
#include <string>

#include "FileStream.h"
#include "ZipSJIS.h"

class THeldRelease {
public:
    // Takes over the open archive.
    explicit THeldRelease(std::unique_ptr<TFileStream> Archive);

    const std::wstring& FileName() const { return FFileName; }
    // VerifyZipFile of the held archive into Folder.
    TZipOutputs Verify(const std::wstring& Folder);
    // UnZip of the held archive into Folder; after a check of it into that
    // folder whose walk asked the disk, the plan of what that walk found.
    void Unpack(const std::wstring& Folder, const TUnpackPlan* Checked = nullptr);
    // Lets the archive go and deletes it (after a successful unpacking); a
    // failed deletion is ignored. Nothing may be read afterwards.
    void Delete();

private:
    TStream& Archive();

    std::wstring FFileName;
    std::unique_ptr<TFileStream> FStream;
};

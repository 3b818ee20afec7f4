// The downloaded release, this run's own file: held from the moment its file
// is created until the run ends, and deleted then, whatever ended it. Held
// open without sharing, so that no one else can read, write, rename or
// delete it meanwhile. The check and the unpacking both read this one
// handle: what was checked is what is unpacked.
#pragma once

#include <memory>
#include <string>

#include "FileStream.h"
#include "ZipSJIS.h"

class THeldRelease {
public:
    // Takes over the open file of the download from Address.
    THeldRelease(std::unique_ptr<TFileStream> Archive, std::wstring Address);
    // Deletes the file, unless Delete did.
    ~THeldRelease();
    THeldRelease(const THeldRelease&) = delete;
    THeldRelease& operator=(const THeldRelease&) = delete;

    const std::wstring& FileName() const { return FFileName; }
    // The release address it was downloaded by: what names the release to
    // the user.
    const std::wstring& Address() const { return FAddress; }
    // The held archive, from its start.
    TStream& Archive();
    // VerifyZipFile of the held archive into Folder.
    TZipOutputs Verify(const std::wstring& Folder);
    // UnZip of the held archive into Folder; after a check of it into that
    // folder whose walk asked the disk, the plan of what that walk found.
    void Unpack(const std::wstring& Folder, const TUnpackPlan* Checked = nullptr);
    // Lets the archive go and deletes it now (once it has been unpacked); a
    // failed deletion is ignored. Nothing may be read afterwards.
    void Delete();

private:
    std::wstring FFileName;
    std::wstring FAddress;
    std::unique_ptr<TFileStream> FStream;
};

// The downloaded release, held open from the end of its download until it
// has been unpacked. Others may read it, but no one can write, rename or
// delete it meanwhile, and the check and the unpacking both read this one
// handle: what was checked is what is unpacked.
#pragma once

#include <memory>
#include <string>

#include "FileStream.h"
#include "ZipSJIS.h"

class THeldRelease {
public:
    // Raises EFOpenError naming the archive when it cannot be opened so.
    explicit THeldRelease(const std::wstring& Archive);

    const std::wstring& FileName() const { return FFileName; }
    // VerifyZipFile of the held archive into Folder.
    TZipOutputs Verify(const std::wstring& Folder);
    // UnZip of the held archive into Folder.
    void Unpack(const std::wstring& Folder);
    // Lets the archive go and deletes it (after a successful unpacking); a
    // failed deletion is ignored. Nothing may be read afterwards.
    void Delete();

private:
    TStream& Archive();

    std::wstring FFileName;
    std::unique_ptr<TFileStream> FStream;
};

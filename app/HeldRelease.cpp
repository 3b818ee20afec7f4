/*
 * Owns the downloaded archive's open stream. Every read goes through Archive, which rewinds it.
 * Delete, and the destructor through it, closes the stream before deleting the file by its
 * remembered name.
 */
#include "HeldRelease.h"

#include <windows.h>

#include "Exceptions.h"
#include "ZipFiles.h"

THeldRelease::THeldRelease(std::unique_ptr<TFileStream> Archive, std::wstring Address)
    : FFileName(Archive->FileName()), FAddress(std::move(Address)), FStream(std::move(Archive)) {}

THeldRelease::~THeldRelease() { Delete(); }

TStream& THeldRelease::Archive() {
    // After Delete, reading raises rather than touching a name that may no longer be this run's
    // file.
    if (!FStream) throw Exception(FormatText(L"%s はもう手放しています", {FFileName}));
    // Each reading starts where the archive does.
    FStream->SetPosition(0);
    return *FStream;
}

TZipOutputs THeldRelease::Verify(const std::wstring& Folder) { return VerifyZipFile(Archive(), Folder); }

void THeldRelease::Unpack(const std::wstring& Folder, const TUnpackPlan* Checked) {
    if (Checked) return UnZip(Archive(), Folder, *Checked);
    UnZip(Archive(), Folder);
}

void THeldRelease::Delete() {
    // Once let go, the name may be someone else's file.
    if (!FStream) return;
    // The handle is closed first because the unshared file cannot be deleted while it is still
    // open.
    FStream.reset();
    DeleteFileW(FFileName.c_str());
}

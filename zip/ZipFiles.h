// The two folder-level operations the update run calls.
#pragma once

#include <string>
#include <vector>

#include "ZipSJIS.h"

// Unpacks every entry of the archive below the folder, creating subfolders
// and replacing files. An archive holding a name that leads outside the
// folder is refused whole before anything is written.
void UnZip(const std::wstring& ArchiveFileName, const std::wstring& Folder);
// The same for an archive on a stream the caller holds open.
void UnZip(TStream& Archive, const std::wstring& Folder);
// The same after VerifyZipFile of that archive into that folder, whose
// outputs were walked with a probe of the disk (TZipOutputs::Walk), with
// the plan that walk made: the unpacking makes the folders that walk found
// missing and writes the files that nothing stood in the way of in place,
// asking the disk nothing again. A plan of another archive or folder is
// not used.
//
// Either way the unpacking is all or nothing: every file is written before
// any is replaced. A failure until then (a write, a file held open or
// loaded by another program, something in the way) takes back every file
// and folder it wrote and raises; only a rename refused after that leaves
// files new, and its error names them.
void UnZip(TStream& Archive, const std::wstring& Folder, const TUnpackPlan& Checked);

// Checks, writing nothing, that UnZip could unpack the archive whole into
// the folder: the checks UnZip makes before it writes, and every entry's
// data read to its end with its size and CRC-32 compared. EZipException
// naming the entry and the fault on the first one; an archive that cannot be
// opened fails as it does for UnZip. Returns what UnZip would write.
TZipOutputs VerifyZipFile(const std::wstring& ArchiveFileName, const std::wstring& Folder);
TZipOutputs VerifyZipFile(TStream& Archive, const std::wstring& Folder);

// Writes a new archive of every file below the folder, deflated, named
// relative to the folder with '/' separators.
void ZipDirectory(const std::wstring& ArchiveFileName, const std::wstring& Folder);

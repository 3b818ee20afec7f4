/*
 * Folder-level entry points over TZipFile. Each one refuses an empty folder and gives it a
 * trailing delimiter, then unpacks, verifies or packs. Unpacking from a file name goes to
 * ExtractZipFile; the stream overloads open the archive for reading, extract and close.
 * VerifyZipFile opens the archive, runs Verify against the folder and closes before returning the
 * outputs.
 */
#include "ZipFiles.h"

#include "ZipMessages.h"
#include "ZipNames.h"

namespace {

std::wstring UnpackFolder(const std::wstring& folder) {
    // An empty folder would mean the root of the drive.
    if (folder.empty()) throw EZipException(zip_msg::EmptyFolder);
    return IncludeTrailingDelimiter(folder);
}

// If Verify throws, Close is skipped here and the TZipFile destructor closes the archive.
TZipOutputs VerifyOpened(TZipFile& zip, const std::wstring& folder) {
    TZipOutputs outputs = zip.Verify(UnpackFolder(folder));
    zip.Close();
    return outputs;
}

}  // namespace

void UnZip(const std::wstring& ArchiveFileName, const std::wstring& Folder) {
    TZipFile::ExtractZipFile(ArchiveFileName, UnpackFolder(Folder));
}

void UnZip(TStream& Archive, const std::wstring& Folder) {
    const std::wstring folder = UnpackFolder(Folder);
    TZipFile zip;
    zip.Open(Archive, zmRead);
    zip.ExtractAll(folder);
    zip.Close();
}

void UnZip(TStream& Archive, const std::wstring& Folder, const TUnpackPlan& Checked) {
    const std::wstring folder = UnpackFolder(Folder);
    TZipFile zip;
    zip.Open(Archive, zmRead);
    zip.ExtractAll(folder, Checked);
    zip.Close();
}

TZipOutputs VerifyZipFile(const std::wstring& ArchiveFileName, const std::wstring& Folder) {
    TZipFile zip;
    zip.Open(ArchiveFileName, zmRead);
    return VerifyOpened(zip, Folder);
}

TZipOutputs VerifyZipFile(TStream& Archive, const std::wstring& Folder) {
    TZipFile zip;
    zip.Open(Archive, zmRead);
    return VerifyOpened(zip, Folder);
}

void ZipDirectory(const std::wstring& ArchiveFileName, const std::wstring& Folder) {
    if (Folder.empty()) throw EZipException(zip_msg::EmptyFolder);
    TZipFile::ZipDirectoryContents(ArchiveFileName, IncludeTrailingDelimiter(Folder), zcDeflated);
}

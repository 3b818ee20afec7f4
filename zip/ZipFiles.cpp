#include "ZipFiles.h"

#include "ZipMessages.h"
#include "ZipNames.h"

namespace {

std::wstring UnpackFolder(const std::wstring& folder) {
    // An empty folder would mean the root of the drive.
    if (folder.empty()) throw EZipException(zip_msg::EmptyFolder);
    return IncludeTrailingDelimiter(folder);
}

std::vector<TZipOutputFile> VerifyOpened(TZipFile& zip, const std::wstring& folder) {
    std::vector<TZipOutputFile> files = zip.Verify(UnpackFolder(folder));
    zip.Close();
    return files;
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

std::vector<TZipOutputFile> VerifyZipFile(const std::wstring& ArchiveFileName, const std::wstring& Folder) {
    TZipFile zip;
    zip.Open(ArchiveFileName, zmRead);
    return VerifyOpened(zip, Folder);
}

std::vector<TZipOutputFile> VerifyZipFile(TStream& Archive, const std::wstring& Folder) {
    TZipFile zip;
    zip.Open(Archive, zmRead);
    return VerifyOpened(zip, Folder);
}

void ZipDirectory(const std::wstring& ArchiveFileName, const std::wstring& Folder) {
    if (Folder.empty()) throw EZipException(zip_msg::EmptyFolder);
    TZipFile::ZipDirectoryContents(ArchiveFileName, IncludeTrailingDelimiter(Folder), zcDeflated);
}

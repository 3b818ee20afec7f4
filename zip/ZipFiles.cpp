#include "ZipFiles.h"

#include "ZipMessages.h"
#include "ZipNames.h"

void UnZip(const std::wstring& ArchiveFileName, const std::wstring& Folder) {
    // An empty folder would mean the root of the drive.
    if (Folder.empty()) throw EZipException(zip_msg::EmptyFolder);
    TZipFile::ExtractZipFile(ArchiveFileName, IncludeTrailingDelimiter(Folder));
}

std::vector<std::wstring> VerifyZipFile(const std::wstring& ArchiveFileName) {
    TZipFile zip;
    zip.Open(ArchiveFileName, zmRead);
    std::vector<std::wstring> files = zip.Verify();
    zip.Close();
    return files;
}

void ZipDirectory(const std::wstring& ArchiveFileName, const std::wstring& Folder) {
    if (Folder.empty()) throw EZipException(zip_msg::EmptyFolder);
    TZipFile::ZipDirectoryContents(ArchiveFileName, IncludeTrailingDelimiter(Folder), zcDeflated);
}

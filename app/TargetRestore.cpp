/*
 * Extracts only the target's entry from the backup zip back into the target's folder.
 */
#include "TargetRestore.h"

#include "ZipSJIS.h"
#include "Paths.h"

void RestoreFromBackup(const std::wstring& BackupArchive, const std::wstring& Target) {
    TZipFile zip;
    zip.Open(BackupArchive, zmRead);
    zip.Extract(ExtractFileName(Target), ExtractFilePath(Target), false);
    zip.Close();
}

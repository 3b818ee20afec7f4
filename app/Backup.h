// The backup of the target's executable as a dated ZIP archive before an
// update, and the pruning and renumbering of those archives afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "FileSystem.h"

// Packs a copy of the target's executable into BackupFolder\yymmdd_NN.zip,
// where BackupFolder is the target's folder joined with BkupDirName as it is
// (empty: the target's folder itself) and NN the first free number from 01,
// and returns the full name of that archive. Raises before it makes
// anything: Exception when BkupDirName is not a name Windows creates as
// written (BackupFolderName.h), EInOutError when the temporary archive
// "$$$_create.zip" or a copy folder "$$$_process_bkup_" with anything in it
// is left from an earlier run (both stay). Raises EInOutError naming the
// backup folder and the system's reason when the archive cannot be moved
// there; other errors of the copy and of the packing pass through. A backup
// that fails leaves nothing it made.
std::wstring BackupCurrentVersion(const std::wstring& Target, const std::wstring& BkupDirName);

// Where the backup works, in the target's folder: the copy folder
// "$$$_process_bkup_" and the temporary archive "$$$_create.zip". What stands
// there from another hand stops every later backup.
std::wstring BackupCopyFolder(const std::wstring& Target);
std::wstring BackupTemporaryArchive(const std::wstring& Target);
// The same for a backup made at the given local time; the date stamp is taken
// from it once.
std::wstring BackupCurrentVersion(const std::wstring& Target, const std::wstring& BkupDirName,
                                  const TDateTimeParts& Now);

// Whether a file name has the form the backup gives its archives: six
// digits, "_", two digits or more, ".zip" in any letter case. Only such
// files are backups; the folder may hold the user's or the application's
// own archives beside them.
bool IsBackupArchiveName(const std::wstring& Name);

// Deletes all but the last Keep of the folder's backups in sorted order (all
// of them for Keep <= 0). Other files stay. Failures are ignored.
void PruneGenerations(const std::wstring& Folder, int32_t Keep);

// Renames the folder's backups to yymmdd_01.zip, yymmdd_02.zip ... per date
// in sorted order. A rename whose new name is taken does not happen. Other
// files stay. Failures are ignored.
void RenumberGenerations(const std::wstring& Folder);

// The way back when an update could not put a new target in place.
#pragma once

#include <string>

// Writes the target's executable again from the backup archive made at the
// start of the run (its entry is named after the executable's file name).
// Raises when the archive or the entry cannot be read or the file written.
void RestoreFromBackup(const std::wstring& BackupArchive, const std::wstring& Target);

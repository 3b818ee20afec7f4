// The backup of the target's executable as a dated ZIP archive before an
// update, and the pruning and renumbering of those archives afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "FileSystem.h"

// Packs a copy of the target's executable into BackupFolder\yymmdd_NN.zip,
// where BackupFolder is the target's folder joined with BkupDirName as it is
// (empty: the target's folder itself) and NN the first free number from 01.
// Returns the full name of that archive, or of the temporary archive
// "$$$_create.zip" in the target's folder when it could not be moved there.
// Raises EInOutError "指定されたファイルは既に存在します" when a copy is left
// over from an earlier run, "指定されたディレクトリは空ではありません" when the
// temporary folder is not empty at the end; other errors of the copy and of
// the packing pass through.
std::wstring BackupCurrentVersion(const std::wstring& Target, const std::wstring& BkupDirName);
// The same for a backup made at the given local time; the date stamp is taken
// from it once.
std::wstring BackupCurrentVersion(const std::wstring& Target, const std::wstring& BkupDirName,
                                  const TDateTimeParts& Now);

// Deletes all but the last Keep of the folder's "*.zip" files in sorted order
// (all of them for Keep <= 0). Failures are ignored.
void PruneGenerations(const std::wstring& Folder, int32_t Keep);

// Renames the folder's "*.zip" files to stem_01.zip, stem_02.zip ... per run
// of equal stems (the text before the first "_") in sorted order. A rename
// whose new name is taken does not happen. Failures are ignored.
void RenumberGenerations(const std::wstring& Folder);

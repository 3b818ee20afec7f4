#include "Backup.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <vector>

#include "BackupFolderName.h"
#include "Exceptions.h"
#include "Handles.h"
#include "SysUtilsWin.h"
#include "Paths.h"
#include "ScopeExit.h"
#include "ZipFiles.h"
#include "kvlib.h"

namespace {

const wchar_t kTempFolderName[] = L"$$$_process_bkup_";
const wchar_t kTempArchiveName[] = L"$$$_create.zip";

// Creates the folder and its missing parents; a failure shows later, when
// the folder is used.
void ForceFolder(const std::wstring& folder) {
    if (DirectoryExists(folder)) return;
    std::error_code ignored;
    std::filesystem::create_directories(ToFsPath(folder), ignored);
}

std::wstring DateStamp(const TDateTimeParts& now) {
    wchar_t stamp[16];
    std::swprintf(stamp, std::size(stamp), L"%02d%02d%02d", now.Year % 100, now.Month, now.Day);
    return stamp;
}

// Copies without ever replacing a file. A copy that fails leaves nothing of
// itself (a full disk leaves a part of it), but a file of that name that was
// there before stays.
void CopyTarget(const std::wstring& target, const std::wstring& copy) {
    if (CopyFileW(target.c_str(), copy.c_str(), TRUE)) return;
    DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
        throw EInOutError(L"指定されたファイルは既に存在します");
    DeleteFileW(copy.c_str());
    if (error == ERROR_PATH_NOT_FOUND) throw EDirectoryNotFoundException(rtl_msg::PathNotFound);
    if (error == ERROR_FILE_NOT_FOUND) throw EFileNotFoundException(SysErrorMessage(static_cast<int>(error)));
    throw EInOutError(FormatText(L"%s (%s へのコピー)", {SysErrorMessage(static_cast<int>(error)), copy}));
}

// The copy keeps the target's attributes: a read-only one must be made
// writable to go.
void DeleteCopy(const std::wstring& copy) {
    if (!FileExists(copy)) return;
    SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(copy.c_str());
}

bool FolderHasEntries(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    TFindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (!search) return false;
    do {
        if (std::wcscmp(found.cFileName, L".") != 0 && std::wcscmp(found.cFileName, L"..") != 0) return true;
    } while (FindNextFileW(search.Get(), &found));
    return false;
}

// Removes the folder, which must be empty; it is never descended into.
void RemoveEmptyFolder(const std::wstring& folder) {
    if (FolderHasEntries(folder)) throw EInOutError(L"指定されたディレクトリは空ではありません");
    RemoveDirectoryW(folder.c_str());
}

// What an earlier run left stops this one before it makes anything: the
// temporary archive may be the only backup of an older version, and what
// stands in the copy folder would be packed into this run's backup.
void RefuseLeftovers(const std::wstring& tempArchive, const std::wstring& tempFolder) {
    if (FileExists(tempArchive))
        throw EInOutError(FormatText(L"前の実行が残したバックアップの一時ファイル %s があります"
                                     L"（前のバックアップかもしれません）。確かめて移すか削除してください",
                                     {tempArchive}));
    // A file of the copy folder's name would fail the copy with no word of why.
    if (FileExists(tempFolder))
        throw EInOutError(FormatText(L"バックアップのコピー用フォルダの名前 %s がファイルとして使われています。"
                                     L"確かめて移すか削除してください",
                                     {tempFolder}));
    if (DirectoryExists(tempFolder) && FolderHasEntries(tempFolder))
        throw EInOutError(FormatText(L"前の実行が残したバックアップのコピー用フォルダ %s が空ではありません。"
                                     L"確かめて中身を移すか削除してください",
                                     {tempFolder}));
}

// MoveFileW never replaces a file.
void MoveIntoBackupFolder(const std::wstring& tempArchive, const std::wstring& archive,
                          const std::wstring& backupFolder) {
    if (MoveFileW(tempArchive.c_str(), archive.c_str())) return;
    const DWORD error = GetLastError();
    throw EInOutError(FormatText(L"バックアップをバックアップフォルダ %s に移せません: %s",
                                 {backupFolder, SysErrorMessage(static_cast<int>(error))}));
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// The folder's backups in the order of the user's locale, case ignored.
std::vector<std::wstring> SortedBackupNames(const std::wstring& folder) {
    std::vector<std::wstring> names;
    ListFilesByMask(names, folder, L"*.zip");
    std::erase_if(names, [](const std::wstring& name) { return !IsBackupArchiveName(name); });
    std::stable_sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size())) == CSTR_LESS_THAN;
    });
    return names;
}

}  // namespace

bool IsBackupArchiveName(const std::wstring& Name) {
    constexpr size_t stamp = 6, extension = 4;
    if (Name.size() < stamp + 1 + 2 + extension || Name[stamp] != L'_') return false;
    const size_t numberEnd = Name.size() - extension;
    if (!std::all_of(Name.begin(), Name.begin() + stamp, IsDigit) ||
        !std::all_of(Name.begin() + stamp + 1, Name.begin() + numberEnd, IsDigit))
        return false;
    const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; };
    return std::equal(Name.begin() + numberEnd, Name.end(), L".zip",
                      [&](wchar_t a, wchar_t b) { return lower(a) == b; });
}

std::wstring BackupCopyFolder(const std::wstring& Target) { return ExtractFilePath(Target) + kTempFolderName; }

std::wstring BackupTemporaryArchive(const std::wstring& Target) { return ExtractFilePath(Target) + kTempArchiveName; }

std::wstring BackupCurrentVersion(const std::wstring& Target, const std::wstring& BkupDirName) {
    return BackupCurrentVersion(Target, BkupDirName, NowLocal());
}

std::wstring BackupCurrentVersion(const std::wstring& Target, const std::wstring& BkupDirName,
                                  const TDateTimeParts& Now) {
    const std::wstring targetFolder = ExtractFilePath(Target);
    const std::wstring stamp = DateStamp(Now);
    const std::wstring tempFolder = BackupCopyFolder(Target);
    const std::wstring copy = tempFolder + L"\\" + ExtractFileName(Target);
    const std::wstring tempArchive = BackupTemporaryArchive(Target);
    const std::wstring backupFolder = targetFolder + BkupDirName;

    CheckBackupFolderName(BkupDirName);
    RefuseLeftovers(tempArchive, tempFolder);
    const bool newBackupFolder = !DirectoryExists(backupFolder);
    ForceFolder(tempFolder);
    ForceFolder(backupFolder);
    // A backup that fails removes what it made, so that the next run can
    // start: its copy, its archive, the copy folder once empty, a backup
    // folder it made.
    bool copied = false, archived = false;
    TScopeExit undo([&] {
        if (archived) DeleteFileW(tempArchive.c_str());
        if (copied) DeleteCopy(copy);
        RemoveDirectoryW(tempFolder.c_str());
        if (newBackupFolder) RemoveDirectoryW(backupFolder.c_str());
    });
    CopyTarget(Target, copy);
    copied = true;
    archived = true;
    ZipDirectory(tempArchive, tempFolder);

    // The copy goes before the archive moves, so that the backup is in its
    // folder whole or not at all. A read-only copy left behind would block
    // every later backup.
    DeleteCopy(copy);
    copied = false;
    RemoveEmptyFolder(tempFolder);

    const std::wstring archive = MakeNumberedFileName(backupFolder, stamp, L".zip");
    MoveIntoBackupFolder(tempArchive, archive, backupFolder);
    undo.Release();
    return archive;
}

void PruneGenerations(const std::wstring& Folder, int32_t Keep) {
    std::vector<std::wstring> names = SortedBackupNames(Folder);
    size_t count = names.size();
    size_t doomed = Keep <= 0 ? count : (count > static_cast<size_t>(Keep) ? count - Keep : 0);
    for (size_t i = 0; i < doomed; ++i) {
        std::wstring name = Folder + L"\\" + names[i];
        if (FileExists(name)) DeleteFileW(name.c_str());
    }
}

void RenumberGenerations(const std::wstring& Folder) {
    std::wstring previousStem;
    int counter = 0;
    for (const std::wstring& name : SortedBackupNames(Folder)) {
        std::wstring stem = GetDelimitedField(L"_", name, 1);
        if (stem != previousStem) counter = 0;
        ++counter;
        std::wstring renamed = stem + L"_" + PadLeftWith(std::to_wstring(counter), 2, L"0") + L".zip";
        // Never replaces: a rename whose new name is taken simply does not happen.
        MoveFileW((Folder + L"\\" + name).c_str(), (Folder + L"\\" + renamed).c_str());
        previousStem = stem;
    }
}

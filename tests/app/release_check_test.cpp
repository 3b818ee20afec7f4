// The check of a downloaded release against the run's own files, under
// Wine: real archives and files in a temporary folder, the names compared as
// Windows compares them.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "Exceptions.h"
#include "Files.h"
#include "HeldRelease.h"
#include "Raises.h"
#include "ReleaseCheck.h"
#include "TempFolder.h"
#include "ZipFiles.h"
#include "Texts.h"
#include "ZipSJIS.h"

namespace {

// Where the release was downloaded from, which names it in a refusal.
constexpr const wchar_t* kAddress = L"https://localhost/r/release.zip";

struct GuardCase {
    const char* Name;
    std::vector<std::wstring> Entries;  // written besides target.exe
    // The refusal after "は使えません: ", "%s" standing for the tool's folder;
    // nullptr: the release passes.
    const wchar_t* Refused;
    // This run's backup below the tool's folder: in the generation folder,
    // in the target's folder (an empty folder-name setting), or the
    // temporary archive whose move failed.
    const wchar_t* BackupArchive = L"korvane_bkup\\260101_01.zip";
    bool FolderByShortName = false;
    friend void PrintTo(const GuardCase& c, std::ostream* out) { *out << c.Name; }
};

// The tool's folder (a long name, so that it has a short one too) with the
// tool, the target, this run's backup and the downloaded release.
class RunFiles : public testing::TestWithParam<GuardCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryW((Folder + L"\\korvane_bkup").c_str(), nullptr));
        WriteBytes(Folder + L"\\_Tervast64.exe", "tool");
        WriteBytes(Folder + L"\\target.exe", "old program");
        WriteBytes(Folder + L"\\" + GetParam().BackupArchive, "backup");
        TZipFile zip;
        zip.Open(Archive, zmWrite);
        zip.Add(TBytes{'n', 'e', 'w'}, L"target.exe");
        for (const std::wstring& name : GetParam().Entries) zip.Add(TBytes{'x'}, name);
        zip.Close();
    }

    std::wstring ShortFolder() const {
        wchar_t buffer[MAX_PATH];
        DWORD n = GetShortPathNameW(Folder.c_str(), buffer, MAX_PATH);
        return n > 0 && n < MAX_PATH ? std::wstring(buffer, n) : Folder;
    }

    TTempFolder Temp;
    const std::wstring Folder = Temp / L"Long Application Folder";
    const std::wstring Archive = Folder + L"\\release.zip";
};

TEST_P(RunFiles, AreNeverWrittenByARelease) {
    const GuardCase& c = GetParam();
    const std::wstring folder = c.FolderByShortName ? ShortFolder() : Folder;
    if (c.FolderByShortName) {
        ASSERT_NE(folder, Folder) << "no short name";
    }
    const TRunFiles run{.ToolExecutable = Folder + L"\\_Tervast64.exe",
                        .BackupArchive = Folder + L"\\" + c.BackupArchive,
                        .BackupFolder = Folder + L"\\korvane_bkup",
                        .RunLock = Folder + L"\\_Tervast.lock",
                        .BackupCopyFolder = Folder + L"\\$$$_process_bkup_",
                        .BackupTemporaryArchive = Folder + L"\\$$$_create.zip",
                        .OwnDownload = Folder + L"\\_Tervast.download"};
    THeldRelease release(std::make_unique<TFileStream>(Archive, TFileMode::fmOpenRead), kAddress);
    if (!c.Refused) {
        // Every file it writes, in order, and the first five besides the
        // executable by name.
        std::vector<std::wstring> others;
        size_t files = 0;
        for (std::wstring name : c.Entries) {
            if (name.ends_with(L"/")) continue;
            std::replace(name.begin(), name.end(), L'/', L'\\');
            if (others.size() < 5) others.push_back(name);
            ++files;
        }
        const TCheckedRelease checked = CheckRelease(release, folder, L"target.exe", run);
        EXPECT_EQ(checked.Sizes.size(), files + 1);
        EXPECT_EQ(ToUtf8(checked.OtherFiles), ToUtf8(others));
        EXPECT_EQ(checked.OtherFileCount, files);
        EXPECT_EQ(checked.Freed, 11u) << "the executable's size";
        return;
    }
    ExpectRaises<Exception>([&] { CheckRelease(release, folder, L"target.exe", run); },
                            L"ダウンロードしたリリース " + std::wstring(kAddress) + L" は使えません: " +
                                FormatText(c.Refused, {Folder}) +
                                L"\nアプリには手を付けていません");
}

INSTANTIATE_TEST_SUITE_P(
    Check, RunFiles,
    testing::Values(
        GuardCase{"ToolExecutable", {L"_Tervast64.exe"},
                  L"_Tervast64.exe はこのツールの実行ファイル %s\\_Tervast64.exeに書き込もうとしています"},
        GuardCase{"ToolExecutableInOtherCase", {L"_TERVAST64.EXE"},
                  L"_TERVAST64.EXE はこのツールの実行ファイル %s\\_Tervast64.exeに書き込もうとしています"},
        GuardCase{"ToolExecutableAsAFolder", {L"_Tervast64.exe/"},
                  L"_Tervast64.exe はこのツールの実行ファイル %s\\_Tervast64.exeに書き込もうとしています"},
        GuardCase{"BelowTheToolExecutable", {L"_Tervast64.exe/x.txt"},
                  L"_Tervast64.exe\\x.txt はこのツールの実行ファイル %s\\_Tervast64.exeに書き込もうとしています"},
        GuardCase{"DownloadedArchive", {L"Release.ZIP"},
                  L"Release.ZIP はダウンロードしたリリース自身 %s\\release.zipに書き込もうとしています"},
        GuardCase{"ThisRunsBackup", {L"korvane_bkup/260101_01.zip"},
                  L"korvane_bkup\\260101_01.zip はこの実行のバックアップ %s\\korvane_bkup\\260101_01.zipに"
                  L"書き込もうとしています"},
        GuardCase{"InsideTheBackupFolder", {L"Korvane_Bkup/notes/a.txt"},
                  L"Korvane_Bkup\\notes\\a.txt はバックアップフォルダ %s\\korvane_bkup の中に書き込もうとしています"},
        GuardCase{"FolderInsideTheBackupFolder", {L"korvane_bkup/x/"},
                  L"korvane_bkup\\x はバックアップフォルダ %s\\korvane_bkup の中に書き込もうとしています"},
        GuardCase{"TheBackupFolderAsAFile", {L"korvane_bkup"},
                  L"korvane_bkup はバックアップフォルダ %s\\korvane_bkup の中に書き込もうとしています"},
        GuardCase{"BackupInTheTargetsFolder", {L"260101_01.zip"},
                  L"260101_01.zip はこの実行のバックアップ %s\\260101_01.zipに書き込もうとしています", L"260101_01.zip"},
        // Left by a release, the backup's own files would stop every later run.
        GuardCase{"BackupsTemporaryArchive", {L"$$$_CREATE.ZIP"},
                  L"$$$_CREATE.ZIP はバックアップの一時ファイル %s\\$$$_create.zipに書き込もうとしています"},
        GuardCase{"InTheBackupsCopyFolder", {L"$$$_process_bkup_/target.exe"},
                  L"$$$_process_bkup_\\target.exe はバックアップのコピー用フォルダ %s\\$$$_process_bkup_ の中に"
                  L"書き込もうとしています"},
        GuardCase{"RunLock", {L"_tervast.LOCK"},
                  L"_tervast.LOCK はこの実行のロックファイル %s\\_Tervast.lockに書き込もうとしています"},
        // The tool's own name for a download, whatever this one is called.
        GuardCase{"OwnDownloadName", {L"_TERVAST.Download"},
                  L"_TERVAST.Download はこのツールのダウンロード用ファイル %s\\_Tervast.downloadに書き込もうとしています"},
        GuardCase{"FolderByItsShortName", {L"_Tervast64.exe"},
                  L"_Tervast64.exe はこのツールの実行ファイル %s\\_Tervast64.exeに書き込もうとしています",
                  L"korvane_bkup\\260101_01.zip", true},
        // Names that only look alike are the release's to write.
        GuardCase{"NamesThatOnlyLookAlike",
                  {L"_Tervast64.exe.bak", L"korvane_bkup2/a.txt", L"release.zip.txt", L"sub/_Tervast64.exe",
                   L"sub/korvane_bkup/a.txt", L"260101_01.zip"},
                  nullptr},
        // A guarded folder itself may be named: a folder is what stands there.
        GuardCase{"GuardedFoldersAsFolders", {L"korvane_bkup/", L"$$$_process_bkup_/", L"./"}, nullptr}),
    CaseName());

// What already stands in the tool's folder and would stop the unpacking
// half-way, after the target has closed: the check finds it first.
struct ObstacleCase {
    const char* Name;
    std::wstring Entry;      // written besides target.exe
    std::wstring Existing;   // in the tool's folder: a folder when it ends with '\'
    bool ReadOnly = false;
    const wchar_t* Refused;  // after "は使えません: ", "%s" standing for the tool's folder; nullptr: passes
    friend void PrintTo(const ObstacleCase& c, std::ostream* out) { *out << c.Name; }
};

class InTheWay : public testing::TestWithParam<ObstacleCase> {};

TEST_P(InTheWay, IsFoundBeforeTheTargetIsTouched) {
    const ObstacleCase& c = GetParam();
    TTempFolder folder;
    WriteBytes(folder / L"target.exe", "old program");
    if (c.Existing.ends_with(L"\\")) {
        ASSERT_TRUE(CreateDirectoryW((folder / c.Existing).c_str(), nullptr));
    } else {
        WriteBytes(folder / c.Existing, "already there");
        if (c.ReadOnly) {
            ASSERT_TRUE(SetFileAttributesW((folder / c.Existing).c_str(), FILE_ATTRIBUTE_READONLY));
        }
    }
    const std::wstring archive = folder / L"release.zip";
    {
        TZipFile zip;
        zip.Open(archive, zmWrite);
        zip.Add(TBytes{'n', 'e', 'w'}, L"target.exe");
        zip.Add(TBytes{'x'}, c.Entry);
        zip.Close();
    }
    const TRunFiles run{.ToolExecutable = folder / L"_Tervast64.exe",
                        .BackupArchive = folder / L"korvane_bkup/260101_01.zip",
                        .BackupFolder = folder / L"korvane_bkup",
                        .RunLock = folder / L"_Tervast.lock",
                        .BackupCopyFolder = folder / L"$$$_process_bkup_",
                        .BackupTemporaryArchive = folder / L"$$$_create.zip",
                        .OwnDownload = folder / L"_Tervast.download"};
    {
        // The hold deletes what it holds: a copy, the archive is unpacked below.
        const std::wstring held = folder / L"held.zip";
        ASSERT_TRUE(CopyFileW(archive.c_str(), held.c_str(), TRUE));
        THeldRelease release(std::make_unique<TFileStream>(held, TFileMode::fmOpenRead), kAddress);
        if (!c.Refused) {
            EXPECT_EQ(CheckRelease(release, folder.Path(), L"target.exe", run).Sizes.size(), c.Entry.ends_with(L"/") ? 1u : 2u);
        } else {
            ExpectRaises<Exception>([&] { CheckRelease(release, folder.Path(), L"target.exe", run); },
                                    L"ダウンロードしたリリース " + std::wstring(kAddress) + L" は使えません: " +
                                        FormatText(c.Refused, {folder.Path()}) + L"\nアプリには手を付けていません");
        }
    }
    // What the check calls in the way is so for Windows: the unpacking fails
    // there. Wine alone renames over a read-only file; Windows refuses to
    // unless asked to ignore the attribute, which the unpacking does not ask.
    if (c.Refused && !c.ReadOnly) {
        EXPECT_THROW(UnZip(archive, folder.Path()), Exception);
    } else if (!c.Refused) {
        EXPECT_NO_THROW(UnZip(archive, folder.Path()));
    }
    SetFileAttributesW((folder / c.Existing).c_str(), FILE_ATTRIBUTE_NORMAL);
}

INSTANTIATE_TEST_SUITE_P(
    Check, InTheWay,
    testing::Values(
        ObstacleCase{"FolderWhereAFileGoes", L"data.bin", L"Data.bin\\", false,
                     L"data.bin を書き込む場所にはフォルダ %s\\data.bin があります"},
        ObstacleCase{"FileWhereAFolderGoes", L"plugins/a.dll", L"PLUGINS", false,
                     L"plugins\\a.dll のフォルダ plugins の場所にはファイル %s\\plugins があります"},
        ObstacleCase{"ReadOnlyFile", L"readme.txt", L"readme.txt", true,
                     L"readme.txt が置き換える %s\\readme.txt は読み取り専用です"},
        ObstacleCase{"FolderEntryWhereAFileStands", L"logs/", L"logs", false,
                     L"フォルダ logs を作る場所にはファイル %s\\logs があります"},
        ObstacleCase{"WritableFileIsReplaced", L"readme.txt", L"README.TXT", false, nullptr},
        ObstacleCase{"FolderIsFilled", L"plugins/a.dll", L"plugins\\", false, nullptr}),
    CaseName());

}  // namespace

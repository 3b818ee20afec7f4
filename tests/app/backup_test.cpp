// Backups of a real executable and the pruning and renumbering of real
// archive folders.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Backup.h"
#include "CaseNames.h"
#include "CodePage.h"
#include "Exceptions.h"
#include "Files.h"
#include "FileSystem.h"
#include "FixturePaths.h"
#include "Raises.h"
#include "TempFolder.h"
#include "Texts.h"
#include "ZipSJIS.h"
#include "kvlib.h"

namespace {

std::vector<std::wstring> Names(const std::wstring& folder) {
    std::vector<std::wstring> names;
    ListFilesByMask(names, folder, L"*");
    std::sort(names.begin(), names.end());
    return names;
}

// The paths and every folder they lie in, as Tree gives them.
std::vector<std::wstring> WithFolders(const std::vector<std::wstring>& paths) {
    std::vector<std::wstring> all;
    for (std::wstring path : paths) {
        if (path.ends_with(L'\\')) path.pop_back();
        for (size_t at = path.find(L'\\'); at != std::wstring::npos; at = path.find(L'\\', at + 1))
            all.push_back(path.substr(0, at));
        all.push_back(path);
    }
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

// A target program in its own folder, named in Japanese so that the UTF-8
// entry name matters.
class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppFolder = Temp / L"app";
        ASSERT_TRUE(CreateDirectoryW(AppFolder.c_str(), nullptr));
        Target = AppFolder + L"\\更新対象.exe";
        ASSERT_TRUE(CopyFileW(fixture_exe::japanese, Target.c_str(), TRUE));
        TargetBytes = ReadBytes(Target);
    }

    // The archive holds the target alone, deflated, under its UTF-8 name.
    void ExpectHoldsTarget(const std::wstring& archive) {
        TZipFile zip;
        zip.Open(archive, zmRead);
        ASSERT_EQ(zip.FileCount(), 1);
        EXPECT_EQ(zip.FileName(0), L"更新対象.exe");
        TZipHeader header = zip.FileInfo(0);
        EXPECT_EQ(header.CompressionMethod, 8);
        EXPECT_NE(header.Flag & kFlagUtf8, 0) << "UTF-8 flag";
        EXPECT_EQ(header.FileName.Bytes, ToUtf8(L"更新対象.exe"));
        TBytes data;
        zip.Read(0, data);
        EXPECT_EQ(std::string(data.begin(), data.end()), TargetBytes);
        zip.Close();
    }

    void ExpectNoTemporaries() {
        EXPECT_FALSE(IsFile(AppFolder + L"\\$$$_create.zip"));
        EXPECT_FALSE(IsFolder(CopyFolder()));
    }

    // The folder the backup copies the target into before packing it.
    std::wstring CopyFolder() const { return AppFolder + L"\\$$$_process_bkup_"; }
    // A file, or a folder when the name ends with '\', below the target's folder.
    void Make(const std::wstring& name) {
        const std::wstring path = AppFolder + L"\\" + name;
        int error = 0;
        ASSERT_TRUE(ForceDirectories(path.substr(0, path.find_last_of(L'\\')), error)) << error;
        if (!name.ends_with(L"\\")) WriteBytes(path, "left over");
    }

    TTempFolder Temp;
    std::wstring AppFolder, Target;
    std::string TargetBytes;
    const TDateTimeParts LateEvening{2099, 12, 31, 23, 59, 59};
};

TEST_F(BackupTest, NumbersBackupsPerDayAndRefillsAFreedNumber) {
    const std::wstring bk = AppFolder + L"\\bk";
    for (const wchar_t* number : {L"01", L"02", L"03"}) {
        std::wstring archive = BackupCurrentVersion(Target, L"bk", LateEvening);
        EXPECT_EQ(archive, bk + L"\\991231_" + number + L".zip");
        ExpectNoTemporaries();
    }
    EXPECT_EQ(Names(AppFolder + L"\\bk"),
              (std::vector<std::wstring>{L"991231_01.zip", L"991231_02.zip", L"991231_03.zip"}));
    ExpectHoldsTarget(AppFolder + L"\\bk\\991231_02.zip");

    ASSERT_TRUE(DeleteFileW((AppFolder + L"\\bk\\991231_01.zip").c_str()));
    EXPECT_EQ(BackupCurrentVersion(Target, L"bk", LateEvening), bk + L"\\991231_01.zip");
    ExpectHoldsTarget(AppFolder + L"\\bk\\991231_01.zip");
    // The target itself is untouched.
    EXPECT_EQ(ReadBytes(Target), TargetBytes);
}

TEST_F(BackupTest, StampIsTodaysLocalDate) {
    TDateTimeParts now = NowLocal();
    wchar_t stamp[16];
    swprintf(stamp, 16, L"%02d%02d%02d", now.Year % 100, now.Month, now.Day);
    std::wstring archive = BackupCurrentVersion(Target, L"nested\\bk");
    EXPECT_EQ(archive, AppFolder + L"\\nested\\bk\\" + stamp + L"_01.zip");
    ExpectHoldsTarget(archive);
}

TEST_F(BackupTest, EmptySettingPutsTheArchiveBesideTheTarget) {
    std::wstring archive = BackupCurrentVersion(Target, L"", LateEvening);
    EXPECT_EQ(archive, AppFolder + L"\\\\991231_01.zip");
    EXPECT_TRUE(IsFile(AppFolder + L"\\991231_01.zip"));
    ExpectNoTemporaries();

    // Generations then look at "korvane_bkup", which does not exist: nothing
    // is deleted or moved.
    PruneGenerations(AppFolder + L"\\korvane_bkup", 0);
    RenumberGenerations(AppFolder + L"\\korvane_bkup");
    EXPECT_EQ(Names(AppFolder), (std::vector<std::wstring>{L"991231_01.zip", L"更新対象.exe"}));
}

// ".." segments pass the name rule: the backups may lie beside the
// target's folder.
TEST_F(BackupTest, FolderBesideTheTargetsHoldsTheBackups) {
    EXPECT_EQ(BackupCurrentVersion(Target, L"..\\backups", LateEvening),
              AppFolder + L"\\..\\backups\\991231_01.zip");
    ExpectHoldsTarget(Temp / L"backups/991231_01.zip");
    ExpectNoTemporaries();
}

// A backup folder name that Windows would not create as written ends the
// backup before it makes anything, naming the setting and the reason.
struct BadFolderNameCase {
    const char* Name;
    std::wstring Setting;
    std::wstring Reason;
    friend void PrintTo(const BadFolderNameCase& c, std::ostream* out) { *out << c.Name; }
};

class BadFolderName : public BackupTest, public testing::WithParamInterface<BadFolderNameCase> {};

TEST_P(BadFolderName, IsRefusedBeforeAnythingIsMade) {
    const BadFolderNameCase& c = GetParam();
    ExpectRaises<Exception>([&] { BackupCurrentVersion(Target, c.Setting, LateEvening); },
                            L"設定のバックアップ先フォルダ名「" + c.Setting + L"」は使えません: " + c.Reason);
    EXPECT_EQ(ToUtf8(Tree(AppFolder)), ToUtf8(std::vector<std::wstring>{L"更新対象.exe"}));
}

INSTANTIATE_TEST_SUITE_P(
    Backup, BadFolderName,
    testing::Values(
        BadFolderNameCase{"ForbiddenCharacter", L"a|b",
                          L"「a|b」にパスに使えない文字 (< > : \" | ? * や制御文字) が含まれています"},
        BadFolderNameCase{"DeviceName", L"bk\\con.bak",
                          L"「con.bak」は Windows のデバイス名のため、フォルダの名前にできません"},
        BadFolderNameCase{"TrailingDot", L"bk.\\old",
                          L"「bk.」は末尾がピリオドのため、Windows ではその名前のまま作成できません"},
        BadFolderNameCase{"TrailingSpace", L"bk ",
                          L"「bk 」は末尾が空白のため、Windows ではその名前のまま作成できません"},
        // Only an exact ".." is the parent; these are names Windows keeps.
        BadFolderNameCase{"ParentWithSpace", L".. \\backups",
                          L"「.. 」は末尾が空白のため、Windows ではその名前のまま作成できません"},
        BadFolderNameCase{"ThreeDotsWithSpace", L"..\\... \\backups",
                          L"「... 」は末尾が空白のため、Windows ではその名前のまま作成できません"},
        BadFolderNameCase{"ThreeDots", L"...",
                          L"「...」は末尾がピリオドのため、Windows ではその名前のまま作成できません"},
        BadFolderNameCase{"LongerThanANameCanBe", L"bk\\" + std::wstring(256, L'b'),
                          L"「" + std::wstring(256, L'b') + L"」は 255 文字より長いため、フォルダの名前にできません"},
        BadFolderNameCase{"ShortNameAlias", L"KORVAN~1",
                          L"「KORVAN~1」は Windows が作る 8.3 形式の短い名前の形のため、別のフォルダを指すおそれがあります"},
        BadFolderNameCase{"Rooted", L"\\backups",
                          L"対象アプリのフォルダからの相対パスでなければなりません（\\ で始まる名前、ドライブ名や : は使えません）"},
        BadFolderNameCase{"Colon", L"bk:old",
                          L"対象アプリのフォルダからの相対パスでなければなりません（\\ で始まる名前、ドライブ名や : は使えません）"}),
    CaseName());

// What an earlier run left (a crash, or a user's copy) stops the backup
// before it makes anything, and stays as it was.
struct LeftoverCase {
    const char* Name;
    std::wstring Left;    // below the target's folder; a folder when it ends with '\'
    const wchar_t* Refusal;  // "%s" stands for the target's folder
    friend void PrintTo(const LeftoverCase& c, std::ostream* out) { *out << c.Name; }
};

class Leftover : public BackupTest, public testing::WithParamInterface<LeftoverCase> {};

TEST_P(Leftover, StopsTheBackupBeforeAnythingIsMade) {
    const LeftoverCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Make(c.Left));
    ExpectRaises<EInOutError>([&] { BackupCurrentVersion(Target, L"bk", LateEvening); },
                              FormatText(c.Refusal, {AppFolder}));
    EXPECT_EQ(ToUtf8(Tree(AppFolder)), ToUtf8(WithFolders({L"更新対象.exe", c.Left})));
    if (!c.Left.ends_with(L"\\")) {
        EXPECT_EQ(ReadBytes(AppFolder + L"\\" + c.Left), "left over");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Backup, Leftover,
    testing::Values(
        LeftoverCase{"CopyOfTheTarget", L"$$$_process_bkup_\\更新対象.exe",
                     L"前の実行が残したバックアップのコピー用フォルダ %s\\$$$_process_bkup_ が空ではありません。"
                     L"確かめて中身を移すか削除してください"},
        LeftoverCase{"OtherFileInTheCopyFolder", L"$$$_process_bkup_\\stray.txt",
                     L"前の実行が残したバックアップのコピー用フォルダ %s\\$$$_process_bkup_ が空ではありません。"
                     L"確かめて中身を移すか削除してください"},
        LeftoverCase{"FolderInTheCopyFolder", L"$$$_process_bkup_\\sub\\",
                     L"前の実行が残したバックアップのコピー用フォルダ %s\\$$$_process_bkup_ が空ではありません。"
                     L"確かめて中身を移すか削除してください"},
        LeftoverCase{"FileOfTheCopyFoldersName", L"$$$_process_bkup_",
                     L"バックアップのコピー用フォルダの名前 %s\\$$$_process_bkup_ がファイルとして使われています。"
                     L"確かめて移すか削除してください"},
        LeftoverCase{"TemporaryArchive", L"$$$_create.zip",
                     L"前の実行が残したバックアップの一時ファイル %s\\$$$_create.zip があります"
                     L"（前のバックアップかもしれません）。確かめて移すか削除してください"}),
    CaseName());

// A run that ended before its copy (a crash) leaves the copy folder empty:
// nothing to lose there, so it is no leftover.
TEST_F(BackupTest, EmptyCopyFolderIsUsed) {
    ASSERT_TRUE(CreateDirectoryW(CopyFolder().c_str(), nullptr));
    EXPECT_EQ(BackupCurrentVersion(Target, L"bk", LateEvening), AppFolder + L"\\bk\\991231_01.zip");
    ExpectNoTemporaries();
}

// A move into the backup folder that fails ends the backup naming the
// folder and the system's reason, and takes the archive away with the rest.
struct FailedMoveCase {
    const char* Name;
    std::wstring Obstacle;  // below the target's folder; a folder when it ends with '\'
    DWORD Error;            // what Windows gives for the move
    friend void PrintTo(const FailedMoveCase& c, std::ostream* out) { *out << c.Name; }
};

class FailedMove : public BackupTest, public testing::WithParamInterface<FailedMoveCase> {};

TEST_P(FailedMove, EndsTheBackupWithNothingLeft) {
    const FailedMoveCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Make(c.Obstacle));
    ExpectRaises<EInOutError>([&] { BackupCurrentVersion(Target, L"bk", LateEvening); },
                              L"バックアップをバックアップフォルダ " + AppFolder + L"\\bk に移せません: " +
                                  SysErrorMessage(static_cast<int>(c.Error)));
    EXPECT_EQ(ToUtf8(Tree(AppFolder)), ToUtf8(WithFolders({L"更新対象.exe", c.Obstacle})));
}

INSTANTIATE_TEST_SUITE_P(
    Backup, FailedMove,
    testing::Values(FailedMoveCase{"BackupFolderIsAFile", L"bk", ERROR_PATH_NOT_FOUND},
                    FailedMoveCase{"NumberTakenByAFolder", L"bk\\991231_01.zip\\", ERROR_ALREADY_EXISTS}),
    CaseName());

// The copy inherits the read-only attribute; left behind, it would block
// every later backup with "already exists".
TEST_F(BackupTest, ReadOnlyTargetLeavesNoCopyBehind) {
    ASSERT_TRUE(SetFileAttributesW(Target.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(BackupCurrentVersion(Target, L"bk", LateEvening), AppFolder + L"\\bk\\991231_01.zip");
    ExpectNoTemporaries();
    EXPECT_EQ(BackupCurrentVersion(Target, L"bk", LateEvening), AppFolder + L"\\bk\\991231_02.zip");
    EXPECT_NE(GetFileAttributesW(Target.c_str()) & FILE_ATTRIBUTE_READONLY, 0u) << "the target keeps its attribute";
    SetFileAttributesW(Target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A backup that fails leaves nothing it made, so the next run can start.
TEST_F(BackupTest, MissingTargetRaisesAndLeavesNoFolders) {
    EXPECT_THROW(BackupCurrentVersion(AppFolder + L"\\absent.exe", L"bk", LateEvening), EFileNotFoundException);
    EXPECT_FALSE(IsFile(AppFolder + L"\\$$$_create.zip"));
    EXPECT_FALSE(IsFolder(CopyFolder()));
    EXPECT_FALSE(IsFolder(AppFolder + L"\\bk"));
}

TEST_F(BackupTest, ArchiveThatCannotBeMadeTakesTheCopyAway) {
    // A folder of the temporary archive's name: the archive cannot be created.
    ASSERT_TRUE(CreateDirectoryW((AppFolder + L"\\$$$_create.zip").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((AppFolder + L"\\bk").c_str(), nullptr));
    EXPECT_THROW(BackupCurrentVersion(Target, L"bk", LateEvening), EFCreateError);
    EXPECT_FALSE(IsFolder(CopyFolder()));
    EXPECT_TRUE(IsFolder(AppFolder + L"\\bk")) << "the backup folder was there before";
    EXPECT_EQ(ReadBytes(Target), TargetBytes);
    // The next backup goes through once the way is clear.
    ASSERT_TRUE(RemoveDirectoryW((AppFolder + L"\\$$$_create.zip").c_str()));
    EXPECT_EQ(BackupCurrentVersion(Target, L"bk", LateEvening), AppFolder + L"\\bk\\991231_01.zip");
}

// Leaves one backup archive and the original in the build's folder for
// Info-ZIP (backup_unzip_check.sh).
TEST_F(BackupTest, LeavesAnArchiveForInfoZip) {
    std::wstring archive = BackupCurrentVersion(Target, L"bk", LateEvening);
    ExpectHoldsTarget(archive);
    const std::wstring check = TERVAST_BACKUP_CHECK_DIR;
    CreateDirectoryW(check.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(archive.c_str(), (check + L"\\backup.zip").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(Target.c_str(), (check + L"\\original.exe").c_str(), FALSE));
}

// Pruning and renumbering: each file holds its first name, so that where every
// archive went can be checked.
struct GenerationCase {
    const char* Label;
    std::vector<std::wstring> Before;
    int32_t Keep;  // INT32_MAX: no pruning
    std::map<std::wstring, std::wstring> After;  // new name -> first name
    friend void PrintTo(const GenerationCase& c, std::ostream* os) { *os << c.Label; }
};

class Generations : public ::testing::TestWithParam<GenerationCase> {};

std::map<std::wstring, std::wstring> Contents(const std::wstring& folder) {
    std::map<std::wstring, std::wstring> contents;
    for (const std::wstring& name : Names(folder)) {
        std::string bytes = ReadBytes(folder + L"\\" + name);
        contents[name] = std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
    }
    return contents;
}

void MakeArchives(const std::wstring& folder, const std::vector<std::wstring>& names) {
    for (const std::wstring& name : names)
        WriteBytes(folder + L"\\" + name,
                   std::string(reinterpret_cast<const char*>(name.data()), name.size() * sizeof(wchar_t)));
}

TEST_P(Generations, PruneThenRenumber) {
    const GenerationCase& c = GetParam();
    TTempFolder temp;
    MakeArchives(temp.Path(), c.Before);
    WriteBytes(temp / L"notes.txt", "not an archive");

    if (c.Keep != INT32_MAX) PruneGenerations(temp.Path(), c.Keep);
    RenumberGenerations(temp.Path());

    auto expected = c.After;
    std::string raw = "not an archive";
    expected[L"notes.txt"] = std::wstring(reinterpret_cast<const wchar_t*>(raw.data()), raw.size() / 2);
    EXPECT_EQ(Contents(temp.Path()), expected);

    // A second run changes nothing.
    RenumberGenerations(temp.Path());
    EXPECT_EQ(Contents(temp.Path()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Generations,
    ::testing::Values(
        GenerationCase{"keep3_five_on_two_days",
                       {L"250313_01.zip", L"250313_02.zip", L"250313_03.zip", L"250314_02.zip", L"250314_05.zip"},
                       3,
                       {{L"250313_01.zip", L"250313_03.zip"},
                        {L"250314_01.zip", L"250314_02.zip"},
                        {L"250314_02.zip", L"250314_05.zip"}}},
        GenerationCase{"keep_equal_to_count", {L"250313_02.zip", L"250314_01.zip"}, 2,
                       {{L"250313_01.zip", L"250313_02.zip"}, {L"250314_01.zip", L"250314_01.zip"}}},
        GenerationCase{"keep_above_count", {L"250313_01.zip", L"250313_02.zip"}, 10,
                       {{L"250313_01.zip", L"250313_01.zip"}, {L"250313_02.zip", L"250313_02.zip"}}},
        GenerationCase{"keep0_deletes_every_backup", {L"250313_01.zip", L"250314_01.zip", L"abc.zip"}, 0,
                       {{L"abc.zip", L"abc.zip"}}},
        GenerationCase{"negative_keep_deletes_every_backup", {L"250313_01.zip", L"250314_01.zip"}, -1, {}},
        // The extension in any case is a backup's; its new name is lower case.
        GenerationCase{"extension_in_any_case",
                       {L"250313_01.ZIP", L"250313_03.zip", L"250314_02.Zip"},
                       2,
                       {{L"250313_01.zip", L"250313_03.zip"}, {L"250314_01.zip", L"250314_02.Zip"}}},
        // Archives of the application or the user beside the backups, among
        // them names a digit or a character away from a backup's: neither
        // counted, deleted nor renamed, whatever the count.
        GenerationCase{"other_archives_stay",
                       {L"250313_01.zip", L"250314_02.zip", L"plugins.zip", L"help_en.zip", L"2019_trip.zip",
                        L"_x.zip", L"25031_01.zip", L"2503133_01.zip", L"250313_1.zip", L"250313-01.zip",
                        L"250313_01a.zip", L"250313_01.zip.zip", L"250313_01.zipx", L"\uFF12\uFF15\uFF10\uFF13\uFF11\uFF13_01.zip"},
                       1,
                       {{L"250314_01.zip", L"250314_02.zip"}, {L"plugins.zip", L"plugins.zip"},
                        {L"help_en.zip", L"help_en.zip"}, {L"2019_trip.zip", L"2019_trip.zip"}, {L"_x.zip", L"_x.zip"},
                        {L"25031_01.zip", L"25031_01.zip"}, {L"2503133_01.zip", L"2503133_01.zip"},
                        {L"250313_1.zip", L"250313_1.zip"}, {L"250313-01.zip", L"250313-01.zip"},
                        {L"250313_01a.zip", L"250313_01a.zip"}, {L"250313_01.zip.zip", L"250313_01.zip.zip"},
                        {L"250313_01.zipx", L"250313_01.zipx"},
                        {L"\uFF12\uFF15\uFF10\uFF13\uFF11\uFF13_01.zip", L"\uFF12\uFF15\uFF10\uFF13\uFF11\uFF13_01.zip"}}},
        GenerationCase{"only_other_archives_with_keep0", {L"abc.zip", L"_y.zip"}, 0,
                       {{L"abc.zip", L"abc.zip"}, {L"_y.zip", L"_y.zip"}}}),
    CaseName());

TEST(GenerationsOverNinetyNine, NoArchiveIsLost) {
    TTempFolder temp;
    std::vector<std::wstring> names;
    for (int n = 1; n <= 101; ++n)
        if (n != 5) names.push_back(L"250314_" + PadLeftWith(std::to_wstring(n), 2, L"0") + L".zip");
    MakeArchives(temp.Path(), names);

    PruneGenerations(temp.Path(), 1000);
    RenumberGenerations(temp.Path());

    auto after = Contents(temp.Path());
    ASSERT_EQ(after.size(), names.size());
    std::vector<std::wstring> firstNames;
    for (const auto& [name, first] : after) {
        EXPECT_EQ(GetDelimitedField(L"_", name, 1), L"250314");
        firstNames.push_back(first);
    }
    std::sort(firstNames.begin(), firstNames.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(firstNames, names);
    // The gap at 05 is closed by the move of 06.
    EXPECT_EQ(after[L"250314_05.zip"], L"250314_06.zip");
}

}  // namespace

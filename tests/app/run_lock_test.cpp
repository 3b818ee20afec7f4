// One update run at a time per tool folder: the lock under Wine, against
// every spelling of the folder, a drive letter and a symbolic link onto it
// included (the folder_spellings fixture makes them).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "CaseNames.h"
#include "Exceptions.h"
#include "FileSystem.h"
#include "Files.h"
#include "Handles.h"
#include "Raises.h"
#include "RunLock.h"
#include "Texts.h"

namespace {

const std::wstring kSpelled = TERVAST_SPELLED;

std::wstring Refusal(const std::wstring& folder) {
    return L"このツールのフォルダ " + folder + L" では別のバージョンアップが実行中です。それが終わってから開始してください";
}

// The same path through another spelling of the fixture's folder.
std::wstring Respelled(const std::wstring& path, const std::wstring& spelledAs) {
    return spelledAs + path.substr(kSpelled.size());
}

// Volume and file index: one folder whichever way it is spelt.
std::pair<DWORD, uint64_t> FolderId(const std::wstring& folder) {
    TKernelHandle handle(CreateFileW(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!handle || !GetFileInformationByHandle(handle.Get(), &info)) return {0, 0};
    return {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

class RunLock : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove_all(ToFsPath(Root));
        ASSERT_TRUE(std::filesystem::create_directories(ToFsPath(Folder)));
    }
    void TearDown() override { std::filesystem::remove_all(ToFsPath(Root)); }

    const std::wstring Root = kSpelled + L"\\locks";
    const std::wstring Folder = Root + L"\\Long Application Folder";
    const std::wstring LockFile = Folder + L"\\_Tervast.lock";
};

struct SpellingCase {
    const char* Name;
    std::wstring (*Spell)(const std::wstring& folder);
    friend void PrintTo(const SpellingCase& c, std::ostream* out) { *out << c.Name; }
};

class FolderSpelling : public RunLock, public testing::WithParamInterface<SpellingCase> {};

TEST_P(FolderSpelling, FindsTheRunUnderWay) {
    const std::wstring spelling = GetParam().Spell(Folder);
    ASSERT_NE(FolderId(Folder), (std::pair<DWORD, uint64_t>{0, 0}));
    ASSERT_EQ(FolderId(spelling), FolderId(Folder)) << "not the folder: " << ToUtf8(spelling);
    TRunLock running(Folder);
    ExpectRaises<Exception>([&] { TRunLock second(spelling); }, Refusal(spelling));
}

INSTANTIATE_TEST_SUITE_P(
    Lock, FolderSpelling,
    testing::Values(
        SpellingCase{"AsGiven", [](const std::wstring& f) { return f; }},
        SpellingCase{"WithTrailingDelimiter", [](const std::wstring& f) { return f + L"\\"; }},
        SpellingCase{"InUpperCase",
                     [](const std::wstring& f) {
                         std::wstring upper = f;
                         CharUpperBuffW(upper.data(), static_cast<DWORD>(upper.size()));
                         return upper;
                     }},
        SpellingCase{"WithSlashesAndDots",
                     [](const std::wstring& f) {
                         std::wstring slashed = f + L"\\.\\sub\\..";
                         std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
                         return slashed;
                     }},
        SpellingCase{"ByItsShortName",
                     [](const std::wstring& f) {
                         wchar_t buffer[MAX_PATH];
                         DWORD n = GetShortPathNameW(f.c_str(), buffer, MAX_PATH);
                         std::wstring shortName(buffer, n < MAX_PATH ? n : 0);
                         EXPECT_NE(shortName, f) << "no short name";
                         return shortName;
                     }},
        SpellingCase{"ThroughADriveLetter", [](const std::wstring& f) { return Respelled(f, TERVAST_SPELLED_DRIVE); }},
        SpellingCase{"ThroughASymbolicLink", [](const std::wstring& f) { return Respelled(f, TERVAST_SPELLED_LINK); }}),
    CaseName());

TEST_F(RunLock, OtherFoldersAreFree) {
    TRunLock running(Folder);
    const std::wstring sibling = Folder + L" 2";  // its name begins with the folder's
    const std::wstring below = Folder + L"\\bin";
    ASSERT_TRUE(CreateDirectoryW(sibling.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(below.c_str(), nullptr));
    TRunLock besides(sibling);
    TRunLock inside(below);
}

// The lock file is the folder's own: there while a run holds it, gone after.
TEST_F(RunLock, IsFreeAgainAfterARunThatEndedEarly) {
    {
        TRunLock ended(Folder);
        EXPECT_EQ(ended.FileName(), LockFile);
        EXPECT_TRUE(IsFile(LockFile));
    }
    EXPECT_FALSE(IsFile(LockFile));
    TRunLock next(Folder);
}

// A file that a crashed run left behind blocks nothing: no one holds it.
TEST_F(RunLock, ALockFileLeftBehindIsTakenOver) {
    WriteBytes(LockFile, "left by a crash");
    { TRunLock next(Folder); }
    EXPECT_FALSE(IsFile(LockFile));
}

// In a folder of its own: the lock stays until this test program ends.
TEST(HeldLock, ACompletedRunHoldsItUntilTheProcessEnds) {
    const std::wstring folder = kSpelled + L"\\held";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    {
        TRunLock completed(folder);
        completed.HoldUntilExit();
    }
    ExpectRaises<Exception>([&] { TRunLock next(folder); }, Refusal(folder));
}

// A lock that cannot be taken for another reason says why, names the lock
// file, and claims no other run.
struct UntakableCase {
    const char* Name;
    std::wstring Folder;
    DWORD Error;
    friend void PrintTo(const UntakableCase& c, std::ostream* out) { *out << c.Name; }
};

class Untakable : public RunLock, public testing::WithParamInterface<UntakableCase> {};

TEST_P(Untakable, SaysWhyAndNamesTheLockFile) {
    const UntakableCase& c = GetParam();
    const std::wstring lockFile = c.Folder + L"\\_Tervast.lock";
    ExpectRaises<Exception>([&] { TRunLock lock(c.Folder); },
                            L"バージョンアップを開始できません。ロックファイル " + lockFile + L" を作成できません: " +
                                SysErrorMessage(static_cast<int>(c.Error)));
}

INSTANTIATE_TEST_SUITE_P(
    Lock, Untakable,
    testing::Values(
        // A read-only mount: as root under Wine, the one folder that cannot be
        // written (Wine gives "access denied", as Windows does without the right).
        UntakableCase{"FolderNotWritable", kSpelled + L"\\readonly", ERROR_ACCESS_DENIED},
        UntakableCase{"FolderMissing", kSpelled + L"\\locks\\missing", ERROR_PATH_NOT_FOUND}),
    CaseName());

}  // namespace

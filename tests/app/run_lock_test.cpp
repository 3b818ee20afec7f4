// One update run at a time per tool folder: the lock under Wine, against
// every spelling of the folder that Windows takes for the same one.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "CaseNames.h"
#include "Exceptions.h"
#include "Raises.h"
#include "RunLock.h"
#include "TempFolder.h"

namespace {

std::wstring Refusal(const std::wstring& folder) {
    return L"このツールのフォルダ " + folder + L" では別のバージョンアップが実行中です。それが終わってから開始してください";
}

class RunLock : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr)); }

    TTempFolder Temp;
    const std::wstring Folder = Temp / L"Long Application Folder";
};

struct SpellingCase {
    const char* Name;
    std::wstring (*Spell)(const std::wstring& folder);
    friend void PrintTo(const SpellingCase& c, std::ostream* out) { *out << c.Name; }
};

class FolderSpelling : public RunLock, public testing::WithParamInterface<SpellingCase> {};

TEST_P(FolderSpelling, FindsTheRunUnderWay) {
    const std::wstring spelling = GetParam().Spell(Folder);
    ASSERT_EQ(GetFileAttributesW(spelling.c_str()), GetFileAttributesW(Folder.c_str())) << "not the folder";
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
                     }}),
    CaseName());

TEST_F(RunLock, OtherFoldersAreFree) {
    TRunLock running(Folder);
    const std::wstring sibling = Folder + L" 2";  // its name begins with the folder's
    ASSERT_TRUE(CreateDirectoryW(sibling.c_str(), nullptr));
    TRunLock besides(sibling);
    TRunLock below(Folder + L"\\bin");
}

TEST_F(RunLock, IsFreeAgainAfterARunThatEndedEarly) {
    { TRunLock ended(Folder); }
    TRunLock next(Folder);
}

TEST_F(RunLock, ACompletedRunHoldsItUntilTheProcessEnds) {
    {
        TRunLock completed(Folder);
        completed.HoldUntilExit();
    }
    ExpectRaises<Exception>([&] { TRunLock next(Folder); }, Refusal(Folder));
}

}  // namespace

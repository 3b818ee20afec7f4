// The utility routines on text, real version resources and real folders.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "CodePage.h"
#include "Exceptions.h"
#include "Files.h"
#include "FixturePaths.h"
#include "Raises.h"
#include "TempFolder.h"
#include "kvlib.h"

namespace {

// One input and its expected output; PrintTo shows only the input, as UTF-8, so each case's test
// output names the text it collapsed.
struct CollapseCase {
    std::wstring Text, Expected;
    friend void PrintTo(const CollapseCase& c, std::ostream* out) { *out << "\"" << ToUtf8(c.Text) << "\""; }
};

class CollapseSpacesCases : public ::testing::TestWithParam<CollapseCase> {};

// Ends lose spaces and control codes, and each run of inner spaces becomes one, so "  a   b  "
// gives "a b". Tabs inside stay and break a run, so "a \t  b" keeps one space on each side of the
// tab. U+3000 is not treated as a space.
TEST_P(CollapseSpacesCases, TrimsEndsAndKeepsOneSpaceOfEachRun) {
    EXPECT_EQ(CollapseSpaces(GetParam().Text), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, CollapseSpacesCases,
                         ::testing::Values(CollapseCase{L"", L""}, CollapseCase{L"    ", L""},
                                           CollapseCase{L"  a   b  ", L"a b"},
                                           CollapseCase{L"a\tb", L"a\tb"},          // a tab inside stays
                                           CollapseCase{L"\ta b\t\r\n", L"a b"},    // control codes at the ends go
                                           CollapseCase{L"a \t  b", L"a \t b"},     // a tab ends a run
                                           CollapseCase{L"a\u3000\u3000b", L"a\u3000\u3000b"}), CaseName());

struct FieldCase {
    std::wstring Delimiter, Text;
    int32_t N;
    std::wstring Expected;
    friend void PrintTo(const FieldCase& c, std::ostream* out) {
        *out << "field " << c.N << " of \"" << ToUtf8(c.Text) << "\" at \"" << ToUtf8(c.Delimiter) << "\"";
    }
};

class DelimitedFieldCases : public ::testing::TestWithParam<FieldCase> {};

// Fields count from 1, and N of 0, a negative N or one past the last field gives empty text. With
// no delimiter in the text, or an empty delimiter, field 1 is the whole text. "a__b" at "_" splits
// into "a", "" and "b". With a single space as the delimiter, leading spaces and runs make no
// empty fields, so "   one   two " has fields "one" and "two".
TEST_P(DelimitedFieldCases, TakesFieldN) {
    const FieldCase& c = GetParam();
    // The delimiter is narrowed code unit by code unit for the failure message, which reads right
    // only for ASCII delimiters.
    EXPECT_EQ(GetDelimitedField(c.Delimiter, c.Text, c.N), c.Expected)
        << "field " << c.N << " at '" << std::string(c.Delimiter.begin(), c.Delimiter.end()) << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Fields, DelimitedFieldCases,
    ::testing::Values(FieldCase{L"_", L"250314_03.zip", 1, L"250314"}, FieldCase{L"_", L"250314_03.zip", 2, L"03.zip"},
                      FieldCase{L"_", L"250314_03.zip", 3, L""}, FieldCase{L"_", L"250314_03.zip", 0, L""},
                      FieldCase{L"_", L"250314_03.zip", -1, L""}, FieldCase{L"_", L"250314_03.zip", 2147483647, L""},
                      FieldCase{L"_", L"abc.zip", 1, L"abc.zip"}, FieldCase{L"_", L"_x.zip", 1, L""},
                      FieldCase{L"_", L"a__b", 2, L""}, FieldCase{L"_", L"a__b", 3, L"b"},
                      FieldCase{L"_", L"a_", 2, L""}, FieldCase{L"", L"a_b", 1, L"a_b"},
                      FieldCase{L" ", L"   one   two ", 1, L"one"}, FieldCase{L" ", L"   one   two ", 2, L"two"},
                      // A run of spaces as the delimiter does not collapse the text.
                      FieldCase{L"  ", L"a    b", 2, L""}, FieldCase{L"  ", L"a    b", 3, L"b"},
                      // A longer delimiter is skipped whole.
                      FieldCase{L"::", L"a::b::c", 2, L"b"}), CaseName());

struct PadCase {
    std::wstring Text;
    int32_t Width;
    std::wstring Pad, Expected;
    friend void PrintTo(const PadCase& c, std::ostream* out) {
        *out << "\"" << ToUtf8(c.Text) << "\" to " << c.Width << " with \"" << ToUtf8(c.Pad) << "\"";
    }
};

class PadLeftWithCases : public ::testing::TestWithParam<PadCase> {};

// The pad is prepended whole, width minus length times: "7" to width 3 with "ab" takes two copies,
// giving "abab7". A width at or below the length, zero or negative leaves the text unchanged, and
// "100" is never cut to 2.
TEST_P(PadLeftWithCases, PadsNeverCuts) {
    const PadCase& c = GetParam();
    EXPECT_EQ(PadLeftWith(c.Text, c.Width, c.Pad), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Numbers, PadLeftWithCases,
                         ::testing::Values(PadCase{L"7", 2, L"0", L"07"}, PadCase{L"12", 2, L"0", L"12"},
                                           PadCase{L"100", 2, L"0", L"100"}, PadCase{L"7", 0, L"0", L"7"},
                                           PadCase{L"7", -5, L"0", L"7"}, PadCase{L"7", 3, L"ab", L"abab7"}),
                         CaseName());

// GetVersionInfoString on the fixture programs.
struct VersionCase {
    const wchar_t* Exe;
    TVersionInfoKey Key;
    // Compared exactly, so a value that comes back with its terminator must list the U+0000 too.
    std::wstring Expected;  // exactly, U+0000 included
    friend void PrintTo(const VersionCase& c, std::ostream* os) {
        // Only the file name is printed; with no backslash, find_last_of gives npos, and npos + 1
        // wraps to 0, so the whole path is printed.
        std::wstring exe = c.Exe;
        *os << ToUtf8(exe.substr(exe.find_last_of(L'\\') + 1)) << " key " << c.Key;
    }
};

class VersionStrings : public ::testing::TestWithParam<VersionCase> {};

// A missing file, a program without a version resource, an absent key, or a string held only under
// the second translation all give empty text rather than raising.
TEST_P(VersionStrings, ReadsUnderTheFirstTranslation) {
    const VersionCase& c = GetParam();
    EXPECT_EQ(GetVersionInfoString(c.Exe, c.Key), c.Expected);
}

using namespace std::string_literals;
INSTANTIATE_TEST_SUITE_P(
    Fixtures, VersionStrings,
    ::testing::Values(
        VersionCase{fixture_exe::japanese, vkInternalName, L"http://localhost:8080/release/app.zip\0"s},
        VersionCase{fixture_exe::japanese, vkFileDescription, L"テスト用アプリ\0"s},
        VersionCase{fixture_exe::japanese, vkSpecialBuild, L""},  // no such string
        VersionCase{fixture_exe::no_version, vkInternalName, L""},
        VersionCase{L"Z:\\no\\such\\file.exe", vkInternalName, L""},
        // The second translation holds the address but is never looked at.
        VersionCase{fixture_exe::second_translation, vkInternalName, L""},
        VersionCase{fixture_exe::second_translation, vkCompanyName, L"First Translation\0"s},
        // Three U+0000 and the terminator: four code units, all U+0000.
        VersionCase{fixture_exe::nul_name, vkInternalName, std::wstring(4, L'\0')}), CaseName());

TEST(VersionStringErrors, NoTranslationTableRaises) {
    ExpectRaises<Exception>([] { GetVersionInfoString(fixture_exe::no_translation, vkInternalName); },
                            L"情報の取得に失敗しました");
}

TEST(VersionStringErrors, KeyOutOfRangeRaises) {
    // Values outside the key enumeration raise instead of giving empty text.
    EXPECT_THROW(GetVersionInfoString(fixture_exe::japanese, static_cast<TVersionInfoKey>(12)), Exception);
    EXPECT_THROW(GetVersionInfoString(fixture_exe::japanese, static_cast<TVersionInfoKey>(-1)), Exception);
}

// Creates the file, or overwrites it, with one byte, which is enough to make its name taken.
void Touch(const std::wstring& name) { WriteBytes(name, "x"); }

// Names are folder, "\", base, "_", a two-digit number from 01 and the extension, and the first
// free number wins: with 01 and 03 taken, 02 comes back.
TEST(MakeNumberedFileName, FirstFreeNumber) {
    TTempFolder temp;
    const std::wstring& dir = temp.Path();
    EXPECT_EQ(MakeNumberedFileName(dir, L"250314", L".zip"), dir + L"\\250314_01.zip");

    // A folder of that name does not count as taken.
    ASSERT_TRUE(CreateDirectoryW((temp / L"250314_01.zip").c_str(), nullptr));
    // Only files take a number, so a folder named 250314_01.zip still leaves 01 free.
    EXPECT_EQ(MakeNumberedFileName(dir, L"250314", L".zip"), dir + L"\\250314_01.zip");
    // The folder must go before Touch can create a file of that name.
    ASSERT_TRUE(RemoveDirectoryW((temp / L"250314_01.zip").c_str()));

    Touch(temp / L"250314_01.zip");
    Touch(temp / L"250314_03.zip");
    EXPECT_EQ(MakeNumberedFileName(dir, L"250314", L".zip"), dir + L"\\250314_02.zip");

    for (int n = 2; n <= 99; ++n) Touch(dir + L"\\250314_" + PadLeftWith(std::to_wstring(n), 2, L"0") + L".zip");
    // With 01 to 99 all taken the number grows to three digits, since padding never cuts.
    EXPECT_EQ(MakeNumberedFileName(dir, L"250314", L".zip"), dir + L"\\250314_100.zip");
}

TEST(MakeNumberedFileName, TrailingSeparatorStillNamesAFileInTheFolder) {
    TTempFolder temp;
    Touch(temp / L"s_01.zip");
    // A trailing separator is not removed, so the name carries a doubled backslash.
    std::wstring name = MakeNumberedFileName(temp.Path() + L"\\", L"s", L".zip");
    EXPECT_EQ(name, temp.Path() + L"\\\\s_02.zip");
    Touch(name);
    // Windows reads the doubled separator as one, so the file lands in the temporary folder
    // itself.
    EXPECT_TRUE(IsFile(temp / L"s_02.zip"));
}

// Lets the listing tests check that ListFilesByMask leaves the current folder as it found it.
std::wstring CurrentFolder() {
    wchar_t buffer[MAX_PATH * 2] = L"";
    GetCurrentDirectoryW(MAX_PATH * 2, buffer);
    return buffer;
}

// Only files matching the mask are listed, as bare names; the mask matches regardless of case,
// hidden files are included and folders are left out.
TEST(ListFilesByMask, FilesOnlyHiddenIncluded) {
    TTempFolder temp;
    Touch(temp / L"a.zip");
    Touch(temp / L"hidden.ZIP");
    ASSERT_TRUE(SetFileAttributesW((temp / L"hidden.ZIP").c_str(), FILE_ATTRIBUTE_HIDDEN));
    Touch(temp / L"notes.txt");
    ASSERT_TRUE(CreateDirectoryW((temp / L"folder.zip").c_str(), nullptr));
    std::wstring before = CurrentFolder();

    // The stale entry must vanish, which shows that the list is replaced rather than appended to.
    std::vector<std::wstring> list{L"stale"};
    ListFilesByMask(list, temp.Path(), L"*.zip");
    // Sorted before comparing, since the listing's order is not relied on.
    std::sort(list.begin(), list.end());
    EXPECT_EQ(list, (std::vector<std::wstring>{L"a.zip", L"hidden.ZIP"}));
    EXPECT_EQ(CurrentFolder(), before);

    // With a trailing separator the same.
    ListFilesByMask(list, temp.Path() + L"\\", L"*.zip");
    // Two, not four: the list is cleared again before the second listing.
    EXPECT_EQ(list.size(), 2u);
}

TEST(ListFilesByMask, MissingFolderGivesAnEmptyList) {
    TTempFolder temp;
    std::wstring before = CurrentFolder();
    // An absent folder, an empty path, and a path naming a file each give an empty list, with the
    // stale entry removed.
    for (const std::wstring& folder : {temp / L"absent", std::wstring(), temp / L"file.zip"}) {
        // Only the last path is made to exist, as a file, so it names something that is not a
        // folder.
        if (folder == temp / L"file.zip") Touch(folder);
        std::vector<std::wstring> list{L"stale"};
        ListFilesByMask(list, folder, L"*.zip");
        EXPECT_TRUE(list.empty()) << std::string(folder.begin(), folder.end());
        EXPECT_EQ(CurrentFolder(), before);
    }
}

}  // namespace

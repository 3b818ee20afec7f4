// File names compared as Windows compares them.
#include "FileNameRules.h"
#include "ZipTestSupport.h"

struct NamePair {
    const char* a;
    const char* b;
    bool same;
    friend void PrintTo(const NamePair& c, std::ostream* out) { *out << c.a << (c.same ? " is " : " is not ") << c.b; }
};

class SameFileNameTest : public ::testing::TestWithParam<NamePair> {};

TEST_P(SameFileNameTest, ComparesAsWindowsDoes) {
    const auto& c = GetParam();
    EXPECT_EQ(SameFileName(FromUtf8(c.a), FromUtf8(c.b)), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(SameFileName(FromUtf8(c.b), FromUtf8(c.a)), c.same) << c.b << " / " << c.a;
}

INSTANTIATE_TEST_SUITE_P(
    Names, SameFileNameTest,
    ::testing::Values(
        NamePair{"a/b.txt", "A\\B.TXT", true}, NamePair{"a//b.txt", "a/b.txt", true},
        NamePair{"a/./b.txt", "a/b.txt", true}, NamePair{"./a\\\\b.txt", "a/b.txt", true},
        NamePair{"b.txt.", "b.txt", true}, NamePair{"b.txt . ", "B.TXT", true},
        NamePair{"dir. /b.txt", "dir/b.txt", true}, NamePair{"a/../b.txt", "b.txt", true},
        NamePair{"../b.txt", "b.txt", false},
        // Only an exact ".." is the parent; a last segment of dots and spaces
        // names the folder it stands in.
        NamePair{"a/.. /b.txt", "b.txt", false}, NamePair{"a/... /b.txt", "b.txt", false},
        NamePair{"a/...", "a", true}, NamePair{"a/.. ", "a", true},
        NamePair{"a/b.txt", "ab.txt", false}, NamePair{"a/b.txt", "a/b.txt/c", false},
        NamePair{"a.txt", "b.txt", false}, NamePair{".txt", "txt", false},
        // Latin, Greek and Cyrillic letters and full-width Latin letters fold.
        NamePair{"café.txt", "CAFÉ.TXT", true}, NamePair{"αβγ/яшма.txt", "ΑΒΓ/ЯШМА.TXT", true},
        NamePair{"ａｂｃ.txt", "ＡＢＣ.TXT", true},
        // One UTF-16 unit at a time: a surrogate pair never folds.
        NamePair{"𐐨.txt", "𐐀.txt", false}, NamePair{"𐐨a.txt", "𐐨A.TXT", true},
        // A full-width letter is not its half-width twin.
        NamePair{"ａ.txt", "a.txt", false},
        // Japanese names: separators and case of the extension count for nothing,
        // the forms of the kana do.
        NamePair{"ソフト/表.txt", "ソフト\\表.TXT", true}, NamePair{"日本/予定表.csv", "日本//予定表.CSV.", true},
        NamePair{"カタカナ.txt", "ｶﾀｶﾅ.txt", false}, NamePair{"が.txt", "か.txt", false},
        NamePair{"ひらがな.txt", "ヒラガナ.txt", false}), CaseName());

// A folder beside the one the path is relative to may be wanted (a backup
// folder "..\\backups"); every other rule still holds.
TEST(NameRuleTest, ParentSegmentsOnlyWhereAllowed) {
    for (const wchar_t* name : {L"../backups", L"a/../../b"}) {
        EXPECT_EQ(static_cast<int>(CheckRelativeName(name).Fault), static_cast<int>(TNameFault::Outside));
        EXPECT_EQ(static_cast<int>(CheckRelativeName(name, true).Fault), static_cast<int>(TNameFault::None));
    }
    // Where ".." is allowed, ".. " and "..." are still names, refused for
    // what Windows drops from them (the table below has them where it is not).
    const struct {
        const wchar_t* name;
        TNameFault fault;
        const wchar_t* segment;
    } notParents[] = {{L".. /backups", TNameFault::TrailingSpace, L".. "},
                      {L"../... /b", TNameFault::TrailingSpace, L"... "},
                      {L"a/../...", TNameFault::TrailingDot, L"..."}};
    for (const auto& c : notParents) {
        const TNameCheck check = CheckRelativeName(c.name, true);
        EXPECT_EQ(static_cast<int>(check.Fault), static_cast<int>(c.fault)) << ToUtf8(c.name);
        EXPECT_EQ(check.Segment, c.segment) << ToUtf8(c.name);
    }
    EXPECT_EQ(static_cast<int>(CheckRelativeName(L"../a|b", true).Fault), static_cast<int>(TNameFault::ForbiddenCharacter));
    EXPECT_EQ(static_cast<int>(CheckRelativeName(L"../NUL", true).Fault), static_cast<int>(TNameFault::DeviceName));
    EXPECT_EQ(static_cast<int>(CheckRelativeName(L"C:/backups", true).Fault), static_cast<int>(TNameFault::Outside));
    EXPECT_EQ(static_cast<int>(CheckRelativeName(L"/backups", true).Fault), static_cast<int>(TNameFault::Outside));
}

TEST(FileNameKeyTest, IsTheBackslashFormInCapitals) {
    EXPECT_EQ(FileNameKey(L"a//./b.txt."), L"A\\B.TXT");
    EXPECT_EQ(FileNameKey(FromUtf8("日本/ａ.txt")), FromUtf8("日本\\Ａ.TXT"));
    EXPECT_EQ(FileNameKey(L""), L"");
    EXPECT_EQ(FileNameKey(L"./"), L"");
}

struct NameRuleCase {
    const char* name;
    TNameFault fault;
    const char* segment;  // the segment named, when refused
    friend void PrintTo(const NameRuleCase& c, std::ostream* out) { *out << c.name; }
};

class NameRuleTest : public ::testing::TestWithParam<NameRuleCase> {};

TEST_P(NameRuleTest, RefusesWhatWindowsCannotCreateAsWritten) {
    const auto& c = GetParam();
    const TNameCheck check = CheckRelativeName(FromUtf8(c.name));
    EXPECT_EQ(static_cast<int>(check.Fault), static_cast<int>(c.fault)) << c.name;
    EXPECT_EQ(ToUtf8(check.Segment), c.segment) << c.name;
}

using F = TNameFault;
INSTANTIATE_TEST_SUITE_P(
    Names, NameRuleTest,
    ::testing::Values(
        NameRuleCase{"readme.txt", F::None, ""}, NameRuleCase{"sub/deeper\\file.txt", F::None, ""},
        NameRuleCase{"folder/", F::None, ""}, NameRuleCase{"a//b.txt", F::None, ""},
        NameRuleCase{".hidden", F::None, ""}, NameRuleCase{"a b/c d.txt", F::None, ""},
        NameRuleCase{"ソフト/表.txt", F::None, ""},
        // Near device names that are none.
        NameRuleCase{"NULL.txt", F::None, ""}, NameRuleCase{"CONSOLE", F::None, ""},
        NameRuleCase{"COM10.txt", F::None, ""}, NameRuleCase{"LPT.txt", F::None, ""},
        NameRuleCase{"auxiliary/x", F::None, ""}, NameRuleCase{"x.nul", F::None, ""},
        // '~' in names too long for 8.3.
        NameRuleCase{"long~name.txt", F::None, ""}, NameRuleCase{"a~b.html", F::None, ""},
        NameRuleCase{"~$report.docx", F::None, ""}, NameRuleCase{"a~b.c.d", F::None, ""},
        NameRuleCase{"a b~1.txt", F::None, ""},
        // '~' where Windows never puts it in a short name: not before digits
        // at the end of the base.
        NameRuleCase{"a~b.txt", F::None, ""}, NameRuleCase{"LONG~BJ3.DLL", F::None, ""},
        NameRuleCase{"x~1a.txt", F::None, ""}, NameRuleCase{"x~.txt", F::None, ""},
        // "." counts for nothing, as on Windows.
        NameRuleCase{"./", F::None, ""}, NameRuleCase{"./bin/app.exe", F::None, ""}, NameRuleCase{"a/./b", F::None, ""},
        NameRuleCase{"a/.", F::None, ""},
        // Device names Windows has not.
        NameRuleCase{"CLOCK$", F::None, ""}, NameRuleCase{"CONIN.txt", F::None, ""}, NameRuleCase{"conout$x", F::None, ""},

        NameRuleCase{"../x.txt", F::Outside, ".."}, NameRuleCase{"a/../x.txt", F::Outside, ".."},
        NameRuleCase{"/x.txt", F::Outside, "/"}, NameRuleCase{"C:/x.txt", F::Outside, ":"},
        NameRuleCase{"x.txt:stream", F::Outside, ":"},

        NameRuleCase{"a*b.txt", F::ForbiddenCharacter, "a*b.txt"}, NameRuleCase{"dir/q?.txt", F::ForbiddenCharacter, "q?.txt"},
        NameRuleCase{"a<b/c.txt", F::ForbiddenCharacter, "a<b"}, NameRuleCase{"a|b", F::ForbiddenCharacter, "a|b"},
        NameRuleCase{"say \"hi\"", F::ForbiddenCharacter, "say \"hi\""}, NameRuleCase{"tab\there", F::ForbiddenCharacter, "tab\there"},

        NameRuleCase{"NUL.txt", F::DeviceName, "NUL.txt"}, NameRuleCase{"sub/CON/a.txt", F::DeviceName, "CON"},
        NameRuleCase{"aux", F::DeviceName, "aux"}, NameRuleCase{"Prn.tar.gz", F::DeviceName, "Prn.tar.gz"},
        NameRuleCase{"com1.log", F::DeviceName, "com1.log"}, NameRuleCase{"LPT9", F::DeviceName, "LPT9"},
        NameRuleCase{"nul .txt", F::DeviceName, "nul .txt"}, NameRuleCase{"COM¹", F::DeviceName, "COM¹"},

        NameRuleCase{"conin$", F::DeviceName, "conin$"}, NameRuleCase{"CONOUT$.txt", F::DeviceName, "CONOUT$.txt"},
        NameRuleCase{"sub/CONIN$ .log", F::DeviceName, "CONIN$ .log"},

        NameRuleCase{"x.", F::TrailingDot, "x."}, NameRuleCase{"dir /x.txt", F::TrailingSpace, "dir "},
        NameRuleCase{"a../x.txt", F::TrailingDot, "a.."}, NameRuleCase{"name.txt ", F::TrailingSpace, "name.txt "},
        NameRuleCase{". /x.txt", F::TrailingSpace, ". "}, NameRuleCase{"a/ ./x.txt", F::TrailingDot, " ."},
        NameRuleCase{"a/.. /x.txt", F::TrailingSpace, ".. "}, NameRuleCase{".. /x.txt", F::TrailingSpace, ".. "},
        NameRuleCase{"a/... /x.txt", F::TrailingSpace, "... "}, NameRuleCase{"a/.../x.txt", F::TrailingDot, "..."},

        NameRuleCase{"LONGAP~1.DLL", F::ShortNameAlias, "LONGAP~1.DLL"},
        NameRuleCase{"bin/longap~1.dll", F::ShortNameAlias, "longap~1.dll"},
        NameRuleCase{"PROGRA~1/x.txt", F::ShortNameAlias, "PROGRA~1"}, NameRuleCase{"A~1", F::ShortNameAlias, "A~1"},
        NameRuleCase{"x~12.txt", F::ShortNameAlias, "x~12.txt"}, NameRuleCase{"~1.txt", F::ShortNameAlias, "~1.txt"}, NameRuleCase{"AB12C~1.TXT", F::ShortNameAlias, "AB12C~1.TXT"},
        // 8.3 counts each character at the fewest bytes it takes in any code
        // page Windows makes short names in: kana, kanji, Hangul and the
        // full-width forms take two; the letters of the single-byte code pages
        // (Cyrillic and Greek too, two bytes in code page 932) and half-width
        // kana take one, a surrogate pair too.
        NameRuleCase{"データ~1.txt", F::ShortNameAlias, "データ~1.txt"},
        NameRuleCase{"データ一覧表~2.csv", F::None, ""}, NameRuleCase{"データa~1.txt", F::None, ""},
        NameRuleCase{"ｶﾀｶﾅｶﾀ~1.txt", F::ShortNameAlias, "ｶﾀｶﾅｶﾀ~1.txt"}, NameRuleCase{"a~1.デ", F::ShortNameAlias, "a~1.デ"},
        NameRuleCase{"a~1.データ", F::None, ""}, NameRuleCase{"café~1.txt", F::ShortNameAlias, "café~1.txt"},
        NameRuleCase{"𐐀𐐀𐐀𐐀~1.txt", F::ShortNameAlias, "𐐀𐐀𐐀𐐀~1.txt"},
        NameRuleCase{"ДОКУМЕ~1.TXT", F::ShortNameAlias, "ДОКУМЕ~1.TXT"},
        NameRuleCase{"ΑΡΧΕΙΟ~1.TXT", F::ShortNameAlias, "ΑΡΧΕΙΟ~1.TXT"},
        NameRuleCase{"ÄNDERU~1.TXT", F::ShortNameAlias, "ÄNDERU~1.TXT"},
        NameRuleCase{"docs/Отчёт~2.doc", F::ShortNameAlias, "Отчёт~2.doc"},
        NameRuleCase{"a~1.ТХТ", F::ShortNameAlias, "a~1.ТХТ"}, NameRuleCase{"a~1.ТЕКС", F::None, ""},
        NameRuleCase{"한글~1.txt", F::ShortNameAlias, "한글~1.txt"}, NameRuleCase{"한글문서~1.txt", F::None, ""},
        NameRuleCase{"ＡＢＣ~1.txt", F::ShortNameAlias, "ＡＢＣ~1.txt"}, NameRuleCase{"ＡＢＣＤ~1.txt", F::None, ""},
        NameRuleCase{"豈豈豈~1.txt", F::ShortNameAlias, "豈豈豈~1.txt"}, NameRuleCase{"豈豈豈豈~1.txt", F::None, ""}),
    [](const auto& info) { return SafeCaseName(info.index, info.param.name); });

// A name longer than a file name can be is not one Windows creates; the
// limit counts UTF-16 units, so a surrogate pair takes two.
TEST(NameRuleTest, SegmentLongerThanANameCanBeIsRefused) {
    std::wstring pairs;
    for (std::size_t i = 0; i < kMaxNameLength / 2; ++i) pairs += FromUtf8("𐐀");
    const std::wstring longest(kMaxNameLength, L'n'), over(kMaxNameLength + 1, L'n');
    const struct {
        std::wstring name;
        TNameFault fault;
        std::wstring segment;
    } cases[] = {{longest, F::None, L""},
                 {L"dir/" + longest + L"/x.txt", F::None, L""},
                 {pairs + L"a", F::None, L""},
                 {over, F::TooLong, over},
                 {L"dir/" + over + L"/x.txt", F::TooLong, over},
                 {pairs + L"ab", F::TooLong, pairs + L"ab"},
                 {longest + L"/" + over, F::TooLong, over}};
    for (const auto& c : cases) {
        const TNameCheck check = CheckRelativeName(c.name);
        EXPECT_EQ(static_cast<int>(check.Fault), static_cast<int>(c.fault)) << c.name.size() << " units";
        EXPECT_EQ(ToUtf8(check.Segment), ToUtf8(c.segment));
    }
}

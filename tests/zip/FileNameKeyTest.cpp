// File names compared as Windows compares them.
#include "Paths.h"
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
        NamePair{"a/.. /b.txt", "b.txt", true}, NamePair{"../b.txt", "b.txt", false},
        NamePair{"a/b.txt", "ab.txt", false}, NamePair{"a/b.txt", "a/b.txt/c", false},
        NamePair{"a.txt", "b.txt", false}, NamePair{".txt", "txt", false},
        // Latin, Greek and Cyrillic letters and full-width Latin letters fold.
        NamePair{"café.txt", "CAFÉ.TXT", true}, NamePair{"αβγ/яшма.txt", "ΑΒΓ/ЯШМА.TXT", true},
        NamePair{"ａｂｃ.txt", "ＡＢＣ.TXT", true},
        // A full-width letter is not its half-width twin.
        NamePair{"ａ.txt", "a.txt", false},
        // Japanese names: separators and case of the extension count for nothing,
        // the forms of the kana do.
        NamePair{"ソフト/表.txt", "ソフト\\表.TXT", true}, NamePair{"日本/予定表.csv", "日本//予定表.CSV.", true},
        NamePair{"カタカナ.txt", "ｶﾀｶﾅ.txt", false}, NamePair{"が.txt", "か.txt", false},
        NamePair{"ひらがな.txt", "ヒラガナ.txt", false}), CaseName());

TEST(FileNameKeyTest, IsTheBackslashFormInCapitals) {
    EXPECT_EQ(FileNameKey(L"a//./b.txt."), L"A\\B.TXT");
    EXPECT_EQ(FileNameKey(FromUtf8("日本/ａ.txt")), FromUtf8("日本\\Ａ.TXT"));
    EXPECT_EQ(FileNameKey(L""), L"");
    EXPECT_EQ(FileNameKey(L"./"), L"");
}

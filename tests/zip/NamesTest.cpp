// Entry names and comments by code page, and lookup by name.
#include "ZipMessages.h"
#include "ZipSJIS.h"
#include "ZipTestSupport.h"

TEST(NamesTest, NamesAreReadByTheCodePageOfTheirHeader) {
    TZipFile zip;
    zip.Open(Peer("names.zip"), zmRead);
    auto names = zip.FileNames();
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(ToUtf8(names[0]), "日本");                        // 932 without the flag
    EXPECT_EQ(ToUtf8(names[1]), "日本");                        // UTF-8 with the flag
    // Entry 2 has UTF-8 bytes but no flag, so they are decoded as code page 932 and give different
    // text.
    EXPECT_NE(ToUtf8(names[2]), "日本");                        // UTF-8 bytes read as 932
    EXPECT_EQ(names[2], DecodeBytes("\xE6\x97\xA5\xE6\x9C\xAC", 932));
    EXPECT_EQ(ToUtf8(names[3]), "日本.txt");
    EXPECT_FALSE(zip.UTF8Support());
    EXPECT_EQ(zip.FileInfo(0).FileName.CodePage, 932u);
    EXPECT_EQ(zip.FileInfo(1).FileName.CodePage, 65001u);

    // The local header of entry 3 has the flag, its central header has not.
    std::unique_ptr<TStream> stream;
    TZipHeader local;
    // Read with a header argument fills the header from the local header, which carries the flag,
    // while FileInfo keeps the central header's code page of 932.
    zip.Read(3, stream, local);
    EXPECT_EQ(local.FileName.CodePage, 65001u);
    EXPECT_EQ(ToUtf8(DecodeBytes(local.FileName.Bytes, local.FileName.CodePage)), "日本.txt");
    EXPECT_EQ(zip.FileInfo(3).FileName.CodePage, 932u);
}

TEST(NamesTest, ShiftJisNamesFromPythonListWithTheirBackslashTrailBytes) {
    TZipFile zip;
    zip.Open(Peer("python_sjis.zip"), zmRead);
    EXPECT_EQ(ToUtf8(zip.FileName(1)), "ソフト/表.txt");
    EXPECT_EQ(zip.IndexOf(FromUtf8("ソフト/表.txt")), 1);
    // Lookup compares names exactly, so the backslash spelling of the same path does not match.
    EXPECT_EQ(zip.IndexOf(FromUtf8("ソフト\\表.txt")), -1);
    EXPECT_EQ(zip.IndexOf(FromUtf8("日本.TXT")), -1);
}

TEST(NamesTest, IndexErrorsAndFirstOfTwoEqualNames) {
    TBytesStream s;
    TZipFile zip;
    zip.Open(s, zmWrite);
    zip.Add(ToBytes("1"), L"same.txt", zcStored);
    zip.Add(ToBytes("2"), L"same.txt", zcStored);
    // Equal names are allowed, and IndexOf returns the first of them, index 0.
    EXPECT_EQ(zip.IndexOf(L"same.txt"), 0);
    // With two entries, the indexes -1 and 2 are out of range both for reading a comment and for
    // setting one.
    ExpectRaises<EArgumentOutOfRangeException>([&] { zip.FileName(-1); }, L"引数が範囲外です");
    ExpectRaises<EArgumentOutOfRangeException>([&] { zip.FileComment(2); }, L"引数が範囲外です");
    ExpectRaises<EArgumentOutOfRangeException>([&] { zip.SetFileComment(2, L"x"); }, L"引数が範囲外です");
}

struct CommentCase {
    bool utf8;
    uint16_t expectedLength;
    friend void PrintTo(const CommentCase& c, std::ostream* out) {
        *out << (c.utf8 ? "UTF-8" : "code page") << ", " << c.expectedLength << " bytes";
    }
};

class FileCommentTest : public ::testing::TestWithParam<CommentCase> {};

TEST_P(FileCommentTest, TenKanjiAreStoredInTheArchivesCodePage) {
    const std::wstring kanji = FromUtf8("日本語の注釈を書きます");  // 11 characters
    const std::wstring ten = kanji.substr(0, 10);
    TBytesStream s;
    {
        TZipFile zip;
        zip.Open(s, zmWrite);
        zip.SetUTF8Support(GetParam().utf8);
        zip.Add(ToBytes("x"), L"a.txt", zcStored);
        zip.Add(ToBytes("y"), L"b.txt", zcStored);
        zip.SetFileComment(0, ten);
        // Ten kanji take 3 bytes each in UTF-8 (30) and 2 each in the archive's code page (20).
        EXPECT_EQ(zip.FileInfo(0).FileCommentLength, GetParam().expectedLength);
        EXPECT_EQ(zip.FileComment(0), ten);
        EXPECT_EQ(zip.FileComment(1), L"");
        zip.Close();
    }
    s.SetPosition(0);
    TZipFile zip;
    zip.Open(s, zmRead);
    EXPECT_EQ(zip.FileComment(0), ten);
    EXPECT_EQ(zip.FileComment(1), L"");
    EXPECT_EQ(zip.UTF8Support(), GetParam().utf8);
    // After reopening with zmRead, comments can be read but not set.
    ExpectRaises<EZipException>([&] { zip.SetFileComment(0, L"x"); }, zip_msg::NoFileOpenWrite);
}

INSTANTIATE_TEST_SUITE_P(CodePages, FileCommentTest, ::testing::Values(CommentCase{true, 30}, CommentCase{false, 20}),
                         CaseName());

TEST(FileCommentTest, LongCommentsAreCutOrRefusedNeverTruncatedByTheField) {
    TBytesStream s;
    TZipFile zip;
    zip.Open(s, zmWrite);
    zip.Add(ToBytes("x"), L"a.txt", zcStored);
    zip.SetFileComment(0, std::wstring(70000, L'a'));
    // A single-byte comment longer than the field is cut to 65,535 bytes.
    EXPECT_EQ(zip.FileInfo(0).FileCommentLength, 65535);
    // 30,000 kanji are 90,000 bytes of UTF-8: more than the field holds.
    ExpectRaises<EZipException>([&] { zip.SetFileComment(0, std::wstring(30000, wchar_t(0x65E5))); },
                                L"エントリの名前・拡張フィールド・コメントは 65,535 バイト以下でなければなりません: a.txt");
    // The refused comment leaves the earlier 65,535-byte comment in place.
    EXPECT_EQ(zip.FileInfo(0).FileCommentLength, 65535);
}

TEST(Utf8SupportTest, ChangesOnlyOnAnEmptyArchiveOpenForWriting) {
    TZipFile zip;
    // A new closed object reports UTF-8 support, and setting the value it already has raises
    // nothing; changing it needs an archive open for writing.
    EXPECT_TRUE(zip.UTF8Support());
    zip.SetUTF8Support(true);
    ExpectRaises<EZipException>([&] { zip.SetUTF8Support(false); }, zip_msg::NoFileOpenWrite);
    TBytesStream s;
    zip.Open(s, zmWrite);
    zip.SetUTF8Support(false);
    zip.Add(ToBytes("x"), FromUtf8("表.txt"), zcStored);
    // With UTF-8 support off, the name is written in the archive's code page and flag bit 11 stays
    // clear.
    EXPECT_EQ(zip.FileInfo(0).Flag, 0);
    EXPECT_EQ(zip.FileInfo(0).FileName.Bytes, "\x95\x5C.txt");
    // Once an entry exists the setting is fixed, and it keeps its value after Close.
    ExpectRaises<EZipException>([&] { zip.SetUTF8Support(true); }, zip_msg::FileNotEmpty);
    zip.Close();
    EXPECT_FALSE(zip.UTF8Support());
}

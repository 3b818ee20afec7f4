// VerifyZipFile: the whole archive checked, nothing written.
#include <algorithm>

#include "ZipFiles.h"
#include "ZipMessages.h"
#include "ZipTestSupport.h"

namespace fs = std::filesystem;

namespace {

// The files below a folder as the check lists them: '\' separators, sorted.
std::vector<std::string> WrittenPaths(const std::wstring& folder) {
    std::vector<std::string> written;
    for (const auto& [path, content] : ReadTree(folder)) written.push_back(ReplaceAll(path, "/", "\\"));
    std::sort(written.begin(), written.end());
    return written;
}

std::vector<std::string> Sorted(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace

class VerifyPeerTest : public ::testing::TestWithParam<const char*> {};

// The list names exactly the files that UnZip writes.
TEST_P(VerifyPeerTest, ListsTheFilesUnZipWrites) {
    TTempFolder dir;
    const std::string name = GetParam();
    std::vector<std::string> listed = OutputPaths(VerifyZipFile(Peer(name + ".zip"), dir.Path()));
    UnZip(Peer(name + ".zip"), dir.Path());
    const std::vector<std::string> written = WrittenPaths(dir.Path());
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(Sorted(listed), written);
}

INSTANTIATE_TEST_SUITE_P(Peers, VerifyPeerTest,
                         ::testing::Values("infozip_stored", "infozip_deflated", "infozip_pipe", "infozip_pipe_file",
                                           "python_sjis", "python_comments", "stored_descriptor", "method_high_byte",
                                           "empty_deflate"), CaseName());

TEST(VerifyTest, PathsAreInDirectoryOrderWithoutFolders) {
    TTempFolder dir;
    EXPECT_EQ(OutputPaths(VerifyZipFile(Peer("python_sjis.zip"), dir.Path())),
              (std::vector<std::string>{"ソフト\\表.txt", "日本.txt", "ソフト\\予定表.csv"}));

    // Names are mapped as extraction maps them: each '/' or '\' one '\'.
    const std::wstring archive = dir / "names.zip";
    WriteArchive(archive, {{"folder/", ""}, {"a//b.txt", "b"}, {"", "nameless"}, {"sub\\c.txt", "c"}, {"folder/d.txt", "d"}});
    EXPECT_EQ(OutputPaths(VerifyZipFile(archive, dir.Path())),
              (std::vector<std::string>{"a\\\\b.txt", "sub\\c.txt", "folder\\d.txt"}));
}

struct ArchiveFault {
    const char* fixture;
    const char* message;  // the whole text
    friend void PrintTo(const ArchiveFault& c, std::ostream* out) { *out << c.fixture; }
};

class VerifyFaultTest : public ::testing::TestWithParam<ArchiveFault> {};

TEST_P(VerifyFaultTest, NamesTheEntryAndTheFault) {
    const auto& c = GetParam();
    const std::string before = ReadBytes(Peer(c.fixture));
    TTempFolder dir;
    ExpectRaises<EZipException>([&] { VerifyZipFile(Peer(c.fixture), dir.Path()); }, FromUtf8(c.message));
    EXPECT_EQ(ReadBytes(Peer(c.fixture)), before);
}

INSTANTIATE_TEST_SUITE_P(
    Archives, VerifyFaultTest,
    ::testing::Values(
        ArchiveFault{"corrupt_crc_stored.zip", "エントリ bad.txt のデータが壊れています (CRC-32 が一致しません)"},
        ArchiveFault{"corrupt_crc_deflate.zip", "エントリ bad.txt のデータが壊れています (CRC-32 が一致しません)"},
        ArchiveFault{"truncated_deflate.zip", "エントリ cut.txt のデータが記録されたサイズ (20000 バイト) どおりに読み取れません"},
        ArchiveFault{"deflate_longer.zip", "エントリ long.txt のデータが記録されたサイズ (19900 バイト) どおりに読み取れません"},
        ArchiveFault{"deflate_shorter.zip", "エントリ short.txt のデータが記録されたサイズ (20100 バイト) どおりに読み取れません"},
        ArchiveFault{"lying_stored.zip", "エントリ lie.txt のデータが記録されたサイズ (100000 バイト) どおりに読み取れません"},
        ArchiveFault{"bad_deflate.zip", "エントリ bad.txt のデータを展開できません: data error"},
        ArchiveFault{"method12.zip", "エントリ bz.txt の圧縮方法 (BZIP2) には対応していません"},
        ArchiveFault{"bad_local_signature.zip",
                  "エントリ bad.txt のローカル ヘッダーを読み取れません: Zip ローカル ヘッダーのシグネチャが無効です"},
        ArchiveFault{"encrypted.zip", "暗号化されたエントリは展開できません: secret.txt"},
        ArchiveFault{"traversal_parent.zip", "展開先フォルダの外を指すエントリ名は展開できません: ../evil.txt"},
        ArchiveFault{"invalid_chars.zip", "エントリ名 a<b/c.txt にパスに使えない文字が含まれています"},
        ArchiveFault{"wildcard_name.zip", "エントリ名 dir/q?.txt にパスに使えない文字が含まれています"},
        ArchiveFault{"descriptor_longer.zip", "エントリ bomb.bin のデータが記録されたサイズ (10 バイト) どおりに読み取れません"},
        ArchiveFault{"duplicate_case.zip", "エントリ Readme.txt と README.TXT は同じファイルに展開されます"},
        ArchiveFault{"overlap.zip", "エントリ one.txt と two.txt のデータが重なっています"},
        ArchiveFault{"overlap_partial.zip", "エントリ outer.txt と inner.txt のデータが重なっています"}),
    [](const auto& info) {
        std::string n = info.param.fixture;
        return n.substr(0, n.find('.'));
    });

// Output paths compare as Windows compares file names: two entries that
// would write one file, or a file where another entry needs a folder, make
// UnZip refuse the archive before it writes anything.
struct OutputNamesCase {
    const char* label;
    std::vector<const char*> names;
    const char* fault;  // empty when the archive is accepted
    friend void PrintTo(const OutputNamesCase& c, std::ostream* out) { *out << c.label; }
};

class OutputPathTest : public ::testing::TestWithParam<OutputNamesCase> {};

TEST_P(OutputPathTest, SameFileOnWindowsIsRefusedBeforeWriting) {
    const auto& c = GetParam();
    TTempFolder dir;
    const std::wstring archive = dir / "names.zip";
    std::vector<std::pair<std::string, std::string>> entries;
    for (const char* name : c.names) entries.emplace_back(name, name);
    WriteArchive(archive, entries, zcStored);
    if (*c.fault) {
        ExpectRaises<EZipException>([&] { UnZip(archive, dir / "out"); }, FromUtf8(c.fault));
        EXPECT_FALSE(fs::exists(ToFsPath(dir / "out")));
        ExpectRaises<EZipException>([&] { VerifyZipFile(archive, dir / "out"); }, FromUtf8(c.fault));
    } else {
        UnZip(archive, dir / "out");
        EXPECT_EQ(Sorted(OutputPaths(VerifyZipFile(archive, dir / "out"))), WrittenPaths(dir / "out"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, OutputPathTest,
    ::testing::Values(
        OutputNamesCase{"CaseAndSeparator", {"a/b.txt", "A\\B.TXT"},
                        "エントリ a/b.txt と A\\B.TXT は同じファイルに展開されます"},
        OutputNamesCase{"RepeatedSeparator", {"a/b.txt", "a//b.txt"},
                        "エントリ a/b.txt と a//b.txt は同じファイルに展開されます"},
        OutputNamesCase{"TrailingDot", {"x.txt", "X.TXT."},
                        "エントリ名 X.TXT. の「X.TXT.」は末尾がピリオドか空白のため、Windows ではその名前のまま作成できません"},
        OutputNamesCase{"FullWidthLetters", {"日本/ａ.txt", "日本\\Ａ.TXT"},
                        "エントリ 日本/ａ.txt と 日本\\Ａ.TXT は同じファイルに展開されます"},
        OutputNamesCase{"FileWhereAFolderGoes", {"f", "F/g.txt"},
                        "エントリ f は、エントリ F/g.txt が作るフォルダと同じ名前のファイルです"},
        OutputNamesCase{"FolderEntryOverAFile", {"d/", "D"},
                        "エントリ D は、エントリ d/ が作るフォルダと同じ名前のファイルです"},
        OutputNamesCase{"LastSegmentADot", {"a/x.txt", "a/."},
                        "エントリ名 a/. の「.」は末尾がピリオドか空白のため、Windows ではその名前のまま作成できません"},
        OutputNamesCase{"OnlyADot", {"."},
                        "エントリ名 . の「.」は末尾がピリオドか空白のため、Windows ではその名前のまま作成できません"},
        OutputNamesCase{"LastSegmentSpaces", {"a/x.txt", "a/ "},
                        "エントリ名 a/  の「 」は末尾がピリオドか空白のため、Windows ではその名前のまま作成できません"},
        OutputNamesCase{"DeviceNameInAFolder", {"ok.txt", "sub/NUL.txt"},
                        "エントリ名 sub/NUL.txt の NUL.txt は Windows のデバイス名のため、ファイルやフォルダの名前にできません"},
        OutputNamesCase{"FolderEndingInASpace", {"ok.txt", "dir /x.txt"},
                        "エントリ名 dir /x.txt の「dir 」は末尾がピリオドか空白のため、Windows ではその名前のまま作成できません"},
        OutputNamesCase{"ShortNameAlias", {"LongApplication.dll", "LONG~BJ3.DLL"},
                        "エントリ名 LONG~BJ3.DLL の LONG~BJ3.DLL は 8.3 形式の短い名前として別のファイルを指すおそれがあるため展開できません"},
        OutputNamesCase{"DistinctFiles", {"a/b.txt", "a/c.txt", "ａ.txt", "a.txt", "ｶ.txt", "カ.txt"}, ""},
        OutputNamesCase{"FolderListedTwice", {"d/", "D/", "d/x.txt"}, ""},
        OutputNamesCase{"DotsInsideNames", {"a.b/c", "c/.d", "e/f..g.txt"}, ""}),
    CaseName());

TEST(VerifyTest, MissingFileAndNonArchiveAreRefusedAsOnOpening) {
    TTempFolder dir;
    EXPECT_THROW(VerifyZipFile(dir / "missing.zip", dir.Path()), EFOpenError);
    WriteBytes(dir / "text.zip", "just text, no archive");
    ExpectRaises<EZipException>([&] { VerifyZipFile(dir / "text.zip", dir.Path()); }, zip_msg::ReadError);
}

// A name 16,000 folders deep in a 64 KB archive: natively, where paths have
// no such limit, the check lists it (its memory follows the name's length,
// so this takes milliseconds); on Windows its length refuses it.
TEST(VerifyTest, DeepNameIsCheckedInProportionToItsLength) {
    TTempFolder dir;
    std::string name;
    for (int i = 0; i < 16000; ++i) name += "a/";
    name += "x.txt";
    WriteArchive(dir / "deep.zip", {{name, "x"}}, zcStored);
#ifdef _WIN32
    EXPECT_THROW(VerifyZipFile(dir / "deep.zip", dir / "out"), EZipException);
#else
    const auto files = VerifyZipFile(dir / "deep.zip", dir / "out");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].Path.size(), name.size());
#endif
}

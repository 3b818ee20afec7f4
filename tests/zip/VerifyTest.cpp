// VerifyZipFile: the whole archive checked, nothing written.
#include <algorithm>

#include "ZipFiles.h"
#include "ZipMessages.h"
#include "ZipTestSupport.h"

namespace fs = std::filesystem;

namespace {

// The files below a folder as the check lists them: '\' separators, sorted.
std::vector<std::string> WrittenPaths(const std::wstring& folder) {
    // ReadTree's paths use '/', so each is rewritten with '\' to compare equal to the listing that
    // VerifyZipFile returns.
    std::vector<std::string> written;
    for (const auto& [path, content] : ReadTree(folder)) written.push_back(ReplaceAll(path, "/", "\\"));
    // Sorted, so the comparison does not depend on the order in which ReadTree walks the folder.
    std::sort(written.begin(), written.end());
    return written;
}

// Takes its argument by value, so the caller's list keeps its own order. The check lists in
// directory order, and it is only sorted here to compare with WrittenPaths.
std::vector<std::string> Sorted(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace

// The parameter is a fixture's base name without ".zip". Peer(name + ".zip") finds the archive.
class VerifyPeerTest : public ::testing::TestWithParam<const char*> {};

// The list names exactly the files that UnZip writes.
TEST_P(VerifyPeerTest, ListsTheFilesUnZipWrites) {
    TTempFolder dir;
    const std::string name = GetParam();
    // The listing is taken first, while the folder is still empty, so what UnZip writes afterwards
    // cannot be confused with anything the check might have left there.
    std::vector<std::string> listed = OutputPaths(VerifyZipFile(Peer(name + ".zip"), dir.Path()));
    UnZip(Peer(name + ".zip"), dir.Path());
    const std::vector<std::string> written = WrittenPaths(dir.Path());
    // Every fixture, "empty_deflate" included, must write at least one file. Without this, two
    // empty lists would pass the comparison.
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(Sorted(listed), written);
}

INSTANTIATE_TEST_SUITE_P(Peers, VerifyPeerTest,
                         ::testing::Values("infozip_stored", "infozip_deflated", "infozip_pipe", "infozip_pipe_file",
                                           "python_sjis", "python_comments", "stored_descriptor", "method_high_byte",
                                           "empty_deflate"), CaseName());

TEST(VerifyTest, PathsAreInDirectoryOrderWithoutFolders) {
    TTempFolder dir;
    // The order is directory order, not sorted: "ソフト\表.txt" comes before "日本.txt", which comes
    // before "ソフト\予定表.csv". No folder is listed on its own.
    EXPECT_EQ(OutputPaths(VerifyZipFile(Peer("python_sjis.zip"), dir.Path())),
              (std::vector<std::string>{"ソフト\\表.txt", "日本.txt", "ソフト\\予定表.csv"}));

    // Names are mapped as extraction maps them: each run of '/' or '\' one
    // '\', "." segments left out.
    const std::wstring archive = dir / "names.zip";
    // A worked mapping: "folder/" is a folder entry and the nameless entry writes nothing, so
    // neither is listed. "a//b.txt" becomes "a\b.txt", and "./folder/./d.txt" becomes
    // "folder\d.txt". The expected list keeps the written order of the three files that remain.
    WriteArchive(archive, {{"folder/", ""}, {"a//b.txt", "b"}, {"", "nameless"}, {"sub\\c.txt", "c"},
                           {"./folder/./d.txt", "d"}});
    EXPECT_EQ(OutputPaths(VerifyZipFile(archive, dir.Path())),
              (std::vector<std::string>{"a\\b.txt", "sub\\c.txt", "folder\\d.txt"}));
}

// One refused fixture. PrintTo makes gtest show the fixture's file name instead of the raw bytes
// of the struct.
struct ArchiveFault {
    const char* fixture;
    const char* message;  // the whole text
    friend void PrintTo(const ArchiveFault& c, std::ostream* out) { *out << c.fixture; }
};

class VerifyFaultTest : public ::testing::TestWithParam<ArchiveFault> {};

TEST_P(VerifyFaultTest, NamesTheEntryAndTheFault) {
    const auto& c = GetParam();
    // The archive's bytes are read before the check, to prove afterwards that a refused
    // verification leaves the archive exactly as it was.
    const std::string before = ReadBytes(Peer(c.fixture));
    TTempFolder dir;
    // The expected message is written in UTF-8 and widened with FromUtf8 before ExpectRaises
    // compares it with the exception's whole text.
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
        // The case name is the fixture name up to its first '.': "corrupt_crc_stored.zip" gives
        // "corrupt_crc_stored".
        std::string n = info.param.fixture;
        return n.substr(0, n.find('.'));
    });

// Output paths compare as Windows compares file names: two entries that
// would write one file, or a file where another entry needs a folder, make
// UnZip refuse the archive before it writes anything.
struct OutputNamesCase {
    const char* label;
    std::vector<const char*> names;
    // Tested with *fault, so an empty string selects the branch in which UnZip succeeds.
    const char* fault;  // empty when the archive is accepted
    friend void PrintTo(const OutputNamesCase& c, std::ostream* out) { *out << c.label; }
};

class OutputPathTest : public ::testing::TestWithParam<OutputNamesCase> {};

TEST_P(OutputPathTest, SameFileOnWindowsIsRefusedBeforeWriting) {
    const auto& c = GetParam();
    TTempFolder dir;
    const std::wstring archive = dir / "names.zip";
    std::vector<std::pair<std::string, std::string>> entries;
    // Each entry's content is its own name, so in a written file one can see which entry produced
    // it.
    for (const char* name : c.names) entries.emplace_back(name, name);
    WriteArchive(archive, entries, zcStored);
    // For a refused archive, UnZip must throw before it creates "out" at all. VerifyZipFile must
    // then give the identical message.
    if (*c.fault) {
        ExpectRaises<EZipException>([&] { UnZip(archive, dir / "out"); }, FromUtf8(c.fault));
        EXPECT_FALSE(fs::exists(ToFsPath(dir / "out")));
        ExpectRaises<EZipException>([&] { VerifyZipFile(archive, dir / "out"); }, FromUtf8(c.fault));
    } else {
        UnZip(archive, dir / "out");
        // For an accepted archive, the check's listing, sorted, must equal the files UnZip
        // actually wrote. An example is "FolderListedTwice": "d/" and "D/" name one folder, and
        // only "d\x.txt" is written.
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
                        "エントリ名 X.TXT. の「X.TXT.」は末尾がピリオドのため、Windows ではその名前のまま作成できません"},
        OutputNamesCase{"FullWidthLetters", {"日本/ａ.txt", "日本\\Ａ.TXT"},
                        "エントリ 日本/ａ.txt と 日本\\Ａ.TXT は同じファイルに展開されます"},
        OutputNamesCase{"FileWhereAFolderGoes", {"f", "F/g.txt"},
                        "エントリ f は、エントリ F/g.txt が作るフォルダと同じ名前のファイルです"},
        OutputNamesCase{"FolderEntryOverAFile", {"d/", "D"},
                        "エントリ D は、エントリ d/ が作るフォルダと同じ名前のファイルです"},
        OutputNamesCase{"LastSegmentSpaces", {"a/x.txt", "a/ "},
                        "エントリ名 a/  の「 」は末尾が空白のため、Windows ではその名前のまま作成できません"},
        OutputNamesCase{"DotSegmentsCountForNothing", {"./bin/app.exe", "bin/app.exe"},
                        "エントリ ./bin/app.exe と bin/app.exe は同じファイルに展開されます"},
        OutputNamesCase{"DotAsAFileWhereAFolderGoes", {"a", "a/./b.txt"},
                        "エントリ a は、エントリ a/./b.txt が作るフォルダと同じ名前のファイルです"},
        OutputNamesCase{"DeviceNameInAFolder", {"ok.txt", "sub/NUL.txt"},
                        "エントリ名 sub/NUL.txt の NUL.txt は Windows のデバイス名のため、ファイルやフォルダの名前にできません"},
        OutputNamesCase{"FolderEndingInASpace", {"ok.txt", "dir /x.txt"},
                        "エントリ名 dir /x.txt の「dir 」は末尾が空白のため、Windows ではその名前のまま作成できません"},
        OutputNamesCase{"ShortNameAlias", {"LongApplication.dll", "LONGAP~1.DLL"},
                        "エントリ名 LONGAP~1.DLL の LONGAP~1.DLL は Windows が作る 8.3 形式の短い名前の形のため、別のファイルを指すおそれがあり展開できません"},
        OutputNamesCase{"DistinctFiles", {"a/b.txt", "a/c.txt", "ａ.txt", "a.txt", "ｶ.txt", "カ.txt"}, ""},
        OutputNamesCase{"FolderListedTwice", {"d/", "D/", "d/x.txt"}, ""},
        OutputNamesCase{"DotsInsideNames", {"a.b/c", "c/.d", "e/f..g.txt"}, ""},
        // As tar -a -cf release.zip . writes it: the folder itself, and every
        // name below "./".
        OutputNamesCase{"WrittenFromDot", {"./", "./bin/", "./bin/app.exe", "./readme.txt"}, ""},
        OutputNamesCase{"LastSegmentADot", {"a/x.txt", "a/.", "."}, ""},
        OutputNamesCase{"TildeNoShortNameHas", {"a~b.txt", "LongApplication.dll", "x~1a.dll"}, ""}),
    CaseName());

// A name longer than a file name can be is refused before anything is
// written, where paths have no limit too.
TEST(VerifyTest, NameLongerThanAFileNameCanBeIsRefused) {
    TTempFolder dir;
    // "over" is 256 'n's, one more than the 255 the message names. It stands as a folder segment,
    // so the limit is shown to hold for folders, not just the last segment.
    const std::string over(256, 'n'), name = "sub/" + over + "/x.txt";
    WriteArchive(dir / "long.zip", {{"ok.txt", "x"}, {name, "x"}}, zcStored);
    // The message quotes the whole entry name, then the single segment that is too long.
    const std::wstring message = L"エントリ名 " + FromUtf8(name) + L" の「" + FromUtf8(over) +
                                 L"」は 255 文字より長いため、Windows ではファイルやフォルダの名前にできません";
    ExpectRaises<EZipException>([&] { VerifyZipFile(dir / "long.zip", dir / "out"); }, message);
    ExpectRaises<EZipException>([&] { UnZip(dir / "long.zip", dir / "out"); }, message);
    EXPECT_FALSE(fs::exists(ToFsPath(dir / "out")));
}

TEST(VerifyTest, MissingFileAndNonArchiveAreRefusedAsOnOpening) {
    TTempFolder dir;
    // A missing archive fails as opening it would, with EFOpenError and not a zip error.
    EXPECT_THROW(VerifyZipFile(dir / "missing.zip", dir.Path()), EFOpenError);
    WriteBytes(dir / "text.zip", "just text, no archive");
    // A file that is not an archive is refused with the plain read-error text.
    ExpectRaises<EZipException>([&] { VerifyZipFile(dir / "text.zip", dir.Path()); }, zip_msg::ReadError);
}

// A name 16,000 folders deep in a 64 KB archive: natively, where paths have
// no such limit, the check lists it (its memory follows the name's length,
// so this takes milliseconds); on Windows its length refuses it.
TEST(VerifyTest, DeepNameIsCheckedInProportionToItsLength) {
    TTempFolder dir;
    std::string name;
    // 16000 repetitions of "a/" plus "x.txt" give a 32005-byte name in one entry.
    for (int i = 0; i < 16000; ++i) name += "a/";
    name += "x.txt";
    WriteArchive(dir / "deep.zip", {{name, "x"}}, zcStored);
#ifdef _WIN32
    // On Windows the path length alone refuses this name, so only the exception type is checked.
    EXPECT_THROW(VerifyZipFile(dir / "deep.zip", dir / "out"), EZipException);
#else
    const std::vector<std::string> files = OutputPaths(VerifyZipFile(dir / "deep.zip", dir / "out"));
    ASSERT_EQ(files.size(), 1u);
    // Each '/' becomes one '\', so the listed path keeps the name's 32005 bytes.
    EXPECT_EQ(files[0].size(), name.size());
#endif
}

// A name whose bytes are not text in the code page its flag names would be
// unpacked under replacement characters: refused by its bytes, before
// anything is written. FileName still decodes it.
struct UndecodableCase {
    const char* label;
    const char* name;  // written with the UTF-8 flag, then patched
    bool clearFlag;    // the flag taken away: read as Shift-JIS
    // A byte offset within the name, not counting the header before it.
    size_t badByte;    // a byte of the name made 0xFF (npos: none)
    const char* fault;
    friend void PrintTo(const UndecodableCase& c, std::ostream* out) { *out << c.label; }
};

class UndecodableNameTest : public ::testing::TestWithParam<UndecodableCase> {};

TEST_P(UndecodableNameTest, IsRefusedByItsBytes) {
    const auto& c = GetParam();
    TTempFolder dir;
    const std::wstring archive = dir / "names.zip";
    WriteArchive(archive, {{c.name, "text"}});
    // The callback gets the archive's bytes and the offsets of the first entry's local and central
    // headers.
    PatchFirstEntry(archive, [&](std::string& bytes, size_t local, size_t central) {
        if (c.clearFlag) {
            // The general-purpose flag sits at offset 6 in the local header and offset 8 in the
            // central one. Bit 11 (0x0800) marks UTF-8, so clearing 0x08 in the high byte at +7
            // and +9 turns the name into Shift-JIS in both copies.
            bytes[local + 7] &= ~0x08;
            bytes[central + 9] &= ~0x08;
        }
        if (c.badByte != std::string::npos) {
            // The name follows the fixed 30-byte local header and the fixed 46-byte central
            // header. Both copies are patched, so the two headers still agree.
            bytes[local + 30 + c.badByte] = '\xFF';
            bytes[central + 46 + c.badByte] = '\xFF';
        }
    });
    ExpectRaises<EZipException>([&] { VerifyZipFile(archive, dir / "out"); }, FromUtf8(c.fault));
    ExpectRaises<EZipException>([&] { UnZip(archive, dir / "out"); }, FromUtf8(c.fault));
    EXPECT_FALSE(fs::exists(ToFsPath(dir / "out")));
    // Opening the archive directly still works, and FileName still returns a non-empty decoded
    // name for the refused entry.
    TZipFile zip;
    zip.Open(archive, zmRead);
    EXPECT_FALSE(zip.FileName(0).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, UndecodableNameTest,
    ::testing::Values(
        UndecodableCase{"Utf8WithoutItsFlag", "データ/説明.txt", true, std::string::npos,
                        "エントリ名のバイト列 E3 83 87 E3 83 BC E3 82 BF 2F E8 AA AC E6 98 8E 2E 74 78 74 は "
                        "Shift-JIS (UTF-8 フラグなし) として正しくないため、書かれたとおりの名前で展開できません"},
        UndecodableCase{"BrokenUtf8WithTheFlag", "ab.txt", false, 0,
                        "エントリ名のバイト列 FF 62 2E 74 78 74 は UTF-8 として正しくないため、書かれたとおりの名前で展開できません"}),
    CaseName());

// Shift-JIS written by a Japanese Windows, and UTF-8 with its flag, are text.
TEST(UndecodableNameTest, ShiftJisAndFlaggedUtf8Pass) {
    TTempFolder dir;
    // All three entries of the Shift-JIS fixture are accepted.
    EXPECT_EQ(OutputPaths(VerifyZipFile(Peer("python_sjis.zip"), dir / "out")).size(), 3u);
    WriteArchive(dir / "utf8.zip", {{"データ/説明.txt", "text"}});
    // The name written with the UTF-8 flag is listed with its '/' turned to '\'.
    EXPECT_EQ(OutputPaths(VerifyZipFile(dir / "utf8.zip", dir / "out")),
              (std::vector<std::string>{"データ\\説明.txt"}));
}

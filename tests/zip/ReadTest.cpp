// Reading and extracting: archives of other tools, and hostile ones.
#include <cerrno>

#ifdef _WIN32
#include <windows.h>
#endif

#include "ZipDeflate.h"
#include "ZipFiles.h"
#include "ZipMessages.h"
#include "ZipTestSupport.h"

namespace fs = std::filesystem;

// Start of the message for a refused entry name. The tests append the entry name, or compare only
// this start where the stored form of the name is not pinned down.
const std::wstring kUnsafeName = L"展開先フォルダの外を指すエントリ名は展開できません: ";

// Each parameter names a fixture pair under Peer: name.zip, made by another tool, and
// name.expected, the folder tree that unpacking it must reproduce.
class PeerUnzipTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PeerUnzipTest, UnpacksToTheSameBytes) {
    TTempFolder dir;
    const std::string name = GetParam();
    UnZip(Peer(name + ".zip"), dir / "out");
    const auto expected = ReadTree(Peer(name + ".expected"));
    // An empty expected tree would let an unpacking that writes nothing pass, so the fixture
    // folder must hold at least one file.
    ASSERT_FALSE(expected.empty());
    // The maps are keyed by relative path and hold bytes, so any missing, extra or differing file
    // fails.
    EXPECT_EQ(ReadTree(dir / "out"), expected);
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerUnzipTest,
                         ::testing::Values("infozip_stored", "infozip_deflated", "infozip_pipe", "infozip_pipe_file",
                                           "python_sjis", "python_comments", "stored_descriptor", "method_high_byte",
                                           "empty_deflate"), CaseName());

TEST(ReadTest, ShiftJisFolderAndFileAreCreatedByName) {
    TTempFolder dir;
    UnZip(Peer("python_sjis.zip"), dir.Path());
    // The content is compared as raw bytes, so the data must not be converted; only the name is
    // decoded.
    EXPECT_EQ(ReadBytes(dir / "ソフト/表.txt"), "\x95\x5C");
    // The folder part of the name becomes a real directory, not part of a flat file name.
    EXPECT_TRUE(fs::is_directory(ToFsPath(dir / "ソフト")));
}

TEST(ReadTest, StreamOfAStoredEntrySeesOnlyThatEntry) {
    TZipFile zip;
    zip.Open(Peer("stored_descriptor.zip"), zmRead);
    std::unique_ptr<TStream> stream;
    TZipHeader local;
    // Reading by index fills in the local header as stored and gives a stream limited to this
    // entry's data.
    zip.Read(0, stream, local);
    EXPECT_EQ(local.CompressedSize, 0u);  // bit 3: the local sizes are empty
    // The local header holds zeros, so the size of 23 must come from elsewhere than the local
    // sizes.
    EXPECT_EQ(stream->Size(), 23);
    std::string buffer(50000, '\0');
    // Asking for far more than the entry holds shows the stream stops after 23 bytes instead of
    // running into what follows the data.
    EXPECT_EQ(stream->Read(buffer.data(), 50000), 23);
    EXPECT_EQ(buffer.substr(0, 23), "stored with descriptor\n");
}

TEST(ReadTest, BytesOfEntriesWithAndWithoutDataDescriptor) {
    const auto piped = ReadTree(Peer("infozip_pipe.expected"));
    TZipFile zip;
    zip.Open(Peer("infozip_pipe.zip"), zmRead);
    TBytes data;
    // The pipe fixture's entry is named "-", which is also the key of its file in the expected
    // tree.
    zip.Read(L"-", data);
    EXPECT_EQ(Bytes(data), piped.at("-"));
    // The same object is reopened on another archive.
    zip.Open(Peer("stored_descriptor.zip"), zmRead);
    // Index 1 follows an entry with a data descriptor, so this read checks that the second entry
    // is found past the first one's data and descriptor.
    zip.Read(1, data);
    EXPECT_EQ(Bytes(data), "after\n");
}

TEST(ReadTest, ModeIsCheckedBeforeTheIndex) {
    TZipFile zip;
    TBytes data;
    // No archive is open, so the mode error wins even though index 0 does not exist.
    ExpectRaises<EZipException>([&] { zip.Read(0, data); }, zip_msg::NoFileOpenRead);
    ExpectRaises<EZipException>([&] { zip.Extract(L"x", L"", true); }, zip_msg::NoFileOpenRead);
    TBytesStream s;
    // Write mode on an in-memory stream: extraction still needs read mode.
    zip.Open(s, zmWrite);
    ExpectRaises<EZipException>([&] { zip.ExtractAll(L"x"); }, zip_msg::NoFileOpenRead);
    zip.Open(Peer("infozip_stored.zip"), zmRead);
    // The valid indexes run from 0 to FileCount() - 1; both neighbours of that range give
    // FileNotFound.
    ExpectRaises<EZipException>([&] { zip.Read(-1, data); }, zip_msg::FileNotFound);
    ExpectRaises<EZipException>([&] { zip.Read(zip.FileCount(), data); }, zip_msg::FileNotFound);
    ExpectRaises<EZipException>([&] { zip.Read(L"A.TXT", data); }, zip_msg::FileNotFound);
}

TEST(ReadTest, ExtractWithoutSubfoldersWritesTheFilePartOnly) {
    TTempFolder dir;
    TZipFile zip;
    zip.Open(Peer("infozip_stored.zip"), zmRead);
    // With false the folder part "sub/" is dropped, so only b.txt lands in the folder.
    zip.Extract(L"sub/b.txt", dir.Path(), false);
    EXPECT_EQ(ReadTree(dir.Path()).count("b.txt"), 1u);
    EXPECT_FALSE(fs::exists(ToFsPath(dir / "sub")));
}

// Without subfolders only the file part of the name is joined to Path, so
// a name that leads out of the folder or holds invalid characters in its
// folders still writes inside it; with subfolders the whole name is refused.
TEST(ReadTest, ExtractWithoutSubfoldersJoinsOnlyTheFilePart) {
    struct FilePartCase {
        const char* fixture;
        const char* entry;
        const char* written;
        const char* content;
    };
    // For example "sub/../../evil.txt" and "..\\evil.txt" both reduce to "evil.txt", and
    // "a<b/c.txt" to "c.txt".
    for (const auto& c : {FilePartCase{"traversal_parent.zip", "../evil.txt", "evil.txt", "evil\n"},
                          FilePartCase{"traversal_parent_deep.zip", "sub/../../evil.txt", "evil.txt", "evil\n"},
                          FilePartCase{"traversal_backslash_parent.zip", "..\\evil.txt", "evil.txt", "evil\n"},
                          FilePartCase{"invalid_chars.zip", "a<b/c.txt", "c.txt", "c\n"}}) {
        SCOPED_TRACE(c.fixture);
        TTempFolder dir;
        TZipFile zip;
        zip.Open(Peer(c.fixture), zmRead);
        // With subfolders the whole name is checked, and it is refused before anything is written.
        EXPECT_THROW(zip.Extract(FromUtf8(c.entry), dir.Path(), true), Exception);
        EXPECT_TRUE(ReadTree(dir.Path()).empty());
        zip.Extract(FromUtf8(c.entry), dir.Path(), false);
        EXPECT_EQ(ReadTree(dir.Path()), (std::map<std::string, std::string>{{c.written, c.content}}));
    }
    // A name the unpacking refuses because it could meet another entry's
    // file, such as an 8.3 alias, is written when asked for by name alone,
    // as the way back of an update asks for the target from its backup.
    {
        TTempFolder dir;
        // The built archive holds one entry whose name is written in the short-name form, with a
        // tilde and a digit.
        WriteArchive(dir / "alias.zip", {{"bin/APP~1.EXE", "program"}});
        TZipFile zip;
        zip.Open(dir / "alias.zip", zmRead);
        // A full unpacking into a separate folder refuses the entry.
        EXPECT_THROW(zip.Extract(0, dir / "all", true), EZipException);
        // Extracting by index without subfolders writes it straight into dir under its file part.
        zip.Extract(0, dir.Path(), false);
        EXPECT_EQ(ReadBytes(dir / "APP~1.EXE"), "program");
    }
    // A file part that Windows reads as the parent folder, or as the folder
    // itself (a last "..." or ".. " loses its dots and spaces), is still
    // refused, and nothing is written.
    for (const char* entry : {"a/..", "a/...", "a/.. ", "a/. "}) {
        SCOPED_TRACE(entry);
        TTempFolder dir;
        WriteArchive(dir / "parent.zip", {{entry, "x"}});
        TZipFile zip;
        zip.Open(dir / "parent.zip", zmRead);
        const std::wstring out = dir / "out";
        // The output folder exists beforehand, so finding it empty afterwards shows nothing was
        // created inside it.
        fs::create_directory(ToFsPath(out));
        // The message ends with the entry name as stored, for example "a/.. " with its trailing
        // space.
        ExpectRaises<EZipException>([&] { zip.Extract(0, out, false); }, kUnsafeName + FromUtf8(entry));
        zip.Close();
        EXPECT_TRUE(fs::is_empty(ToFsPath(out)));
        // ReadTree counts only files, so the single file must be parent.zip and the empty out
        // folder does not count.
        EXPECT_EQ(ReadTree(dir.Path()).size(), 1u) << "only the archive";
    }
}

struct HostileCase {
    const char* fixture;
    const char* kind;      // class of the exception
    std::wstring message;  // its text, or its start when it ends with the entry's name
    bool nothingWritten;   // refused before any file is written
    // Lets googletest print the fixture name instead of the raw bytes of the struct.
    friend void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.fixture; }
};

// The classes are tried in this order and the first match is reported; any class not listed
// reports "Exception".
std::string KindOf(const Exception& e) {
    if (dynamic_cast<const EZipException*>(&e)) return "EZipException";
    if (dynamic_cast<const EReadError*>(&e)) return "EReadError";
    if (dynamic_cast<const EListError*>(&e)) return "EListError";
    if (dynamic_cast<const EZDecompressionError*>(&e)) return "EZDecompressionError";
    if (dynamic_cast<const EArgumentException*>(&e)) return "EArgumentException";
    return "Exception";
}

class HostileArchiveTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileArchiveTest, IsRefusedAndNothingLeavesTheFolder) {
    const auto& c = GetParam();
    TTempFolder dir;
    const std::wstring target = dir / "target";
    // A file the archive might replace must survive a failed replacement.
    fs::create_directories(ToFsPath(target));
    WriteBytes(target + kPathDelim + L"keep.txt", "old");
    try {
        UnZip(Peer(c.fixture), target);
        // Reaching this line means UnZip returned without an exception, which fails the case.
        FAIL() << "UnZip accepted " << c.fixture;
    } catch (const Exception& e) {
        EXPECT_EQ(KindOf(e), c.kind) << ToUtf8(e.Message());
        // rfind at position 0 is a prefix test, so kUnsafeName alone matches a refusal of any
        // name.
        EXPECT_EQ(ToUtf8(e.Message()).rfind(ToUtf8(c.message), 0), 0u) << ToUtf8(e.Message());
    }
    // Only the target folder exists beside nothing else.
    std::vector<std::string> top;
    // Only the top level of dir is listed: a file written outside target, such as evil.txt, would
    // show up here beside it.
    for (const auto& e : fs::directory_iterator(ToFsPath(dir.Path()))) top.push_back(ToUtf8(FromFsPath(e.path().filename())));
    EXPECT_EQ(top, std::vector<std::string>{"target"});
    auto tree = ReadTree(target);
    EXPECT_EQ(tree["keep.txt"], "old");
    tree.erase("keep.txt");
    // For archives refused before any write, only keep.txt may remain.
    if (c.nothingWritten) {
        EXPECT_TRUE(tree.empty());
    }
    // Anything else left behind must be ok.txt, which the fixtures hold as a valid entry; a
    // partial file or a temporary fails.
    for (const auto& [name, content] : tree) EXPECT_EQ(name, "ok.txt") << "partial file left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Archives, HostileArchiveTest,
    ::testing::Values(
        HostileCase{"traversal_parent.zip", "EZipException", kUnsafeName + L"../evil.txt", true},
        HostileCase{"traversal_parent_deep.zip", "EZipException", kUnsafeName + L"sub/../../evil.txt", true},
        HostileCase{"traversal_rooted.zip", "EZipException", kUnsafeName + L"/evil.txt", true},
        HostileCase{"traversal_backslash_rooted.zip", "EZipException", kUnsafeName, true},
        HostileCase{"traversal_drive.zip", "EZipException", kUnsafeName + L"C:/evil.txt", true},
        HostileCase{"traversal_extended.zip", "EZipException", kUnsafeName, true},
        HostileCase{"traversal_stream.zip", "EZipException", kUnsafeName + L"ok.txt:evil", true},
        HostileCase{"traversal_backslash_parent.zip", "EZipException", kUnsafeName, true},
        HostileCase{"traversal_dots_spaces.zip", "EZipException",
                    FromUtf8("エントリ名 .. /evil.txt の「.. 」は末尾が空白のため"), true},
        HostileCase{"encrypted.zip", "EZipException", L"暗号化されたエントリは展開できません: secret.txt", true},
        HostileCase{"zip64.zip", "EZipException", L"ZIP64 形式のアーカイブには対応していません", true},
        HostileCase{"lying_stored.zip", "EReadError", L"ストリームからの読み取りエラー", false},
        HostileCase{"lying_stored_short.zip", "EReadError", L"ストリームからの読み取りエラー", false},
        HostileCase{"truncated_deflate.zip", "EReadError", L"ストリームからの読み取りエラー", false},
        HostileCase{"deflate_longer.zip", "EReadError", L"ストリームからの読み取りエラー", false},
        HostileCase{"deflate_shorter.zip", "EReadError", L"ストリームからの読み取りエラー", false},
        HostileCase{"method12.zip", "EListError", L"項目が見つかりません", false},
        HostileCase{"corrupt_crc_stored.zip", "EZipException", FromUtf8("エントリ bad.txt のデータが壊れています (CRC-32 が一致しません)"), false},
        HostileCase{"corrupt_crc_deflate.zip", "EZipException", FromUtf8("エントリ bad.txt のデータが壊れています (CRC-32 が一致しません)"), false},
        HostileCase{"bad_deflate.zip", "EZDecompressionError", L"data error", false},
        HostileCase{"bad_local_signature.zip", "EZipException", zip_msg::InvalidLocalHeader, true},
        HostileCase{"invalid_chars.zip", "EArgumentException", L"パスに無効な文字が含まれています", true},
        HostileCase{"wildcard_name.zip", "EArgumentException", L"パスに無効な文字が含まれています", true},
        HostileCase{"descriptor_longer.zip", "EReadError", L"ストリームからの読み取りエラー", false},
        HostileCase{"duplicate_case.zip", "EZipException", FromUtf8("エントリ Readme.txt と README.TXT は同じファイルに展開されます"), true},
        HostileCase{"overlap.zip", "EZipException", FromUtf8("エントリ one.txt と two.txt のデータが重なっています"), true},
        HostileCase{"overlap_partial.zip", "EZipException", FromUtf8("エントリ outer.txt と inner.txt のデータが重なっています"), true}),
    [](const auto& info) {
        // The test name is the fixture name up to its first dot, so "traversal_parent.zip" gives
        // "traversal_parent".
        std::string n = info.param.fixture;
        return n.substr(0, n.find('.'));
    });

TEST(ReadTest, FailedReplacementKeepsTheOldFile) {
    TTempFolder dir;
    WriteBytes(dir / "cut.txt", "previous release");
    // The entry fails while its data is being read, and the existing file of the same name must
    // keep its old bytes.
    EXPECT_THROW(UnZip(Peer("truncated_deflate.zip"), dir.Path()), EReadError);
    EXPECT_EQ(ReadBytes(dir / "cut.txt"), "previous release");
}

// Each file is written beside its place first; an entry named like that
// temporary file, unpacked before, must survive the entry after it.
TEST(ReadTest, EntryNamedLikeATemporaryFileIsKept) {
    TTempFolder dir;
    const std::wstring archive = dir / "a.zip";
    // The first entry is named like the temporary name that the second entry, x, would be written
    // to.
    WriteArchive(archive, {{"x.~unzip", "first"}, {"x", "second"}});
    UnZip(archive, dir / "out");
    EXPECT_EQ(ReadTree(dir / "out"), (std::map<std::string, std::string>{{"x", "second"}, {"x.~unzip", "first"}}));
}

TEST(ReadTest, UnZipRefusesAMissingFileAnEmptyFolderAndNonArchives) {
    TTempFolder dir;
    // The missing archive fails when it is opened, before any folder is made.
    EXPECT_THROW(UnZip(dir / "missing.zip", dir / "out"), EFOpenError);
    WriteBytes(dir / "text.zip", "just text, no archive");
    // A file that is not an archive gives the archive read error, not an open error.
    ExpectRaises<EZipException>([&] { UnZip(dir / "text.zip", dir / "out"); }, zip_msg::ReadError);
    // An empty folder name is refused.
    ExpectRaises<EZipException>([&] { UnZip(Peer("infozip_stored.zip"), L""); }, zip_msg::EmptyFolder);
    // None of the three calls may create the output folder.
    EXPECT_FALSE(fs::exists(ToFsPath(dir / "out")));
}

// An output that cannot be created names the file, and the reason is the
// system's own text for its error, also when the final rename fails; a
// file where a folder goes is named as the check names it.
struct BlockedCase {
    const char* label;
    const char* entry;    // the entry the archive holds
    const char* blocker;  // what stands in the way: a file, or a folder when it ends with '/'
    int error;            // the system's error code; 0: a file where a folder goes
    friend void PrintTo(const BlockedCase& c, std::ostream* out) { *out << c.label; }
};

class BlockedOutputTest : public ::testing::TestWithParam<BlockedCase> {};

TEST_P(BlockedOutputTest, NamesTheFileAndTheSystemsReason) {
    const auto& c = GetParam();
    TTempFolder dir;
    const std::wstring archive = dir / "a.zip";
    WriteArchive(archive, {{c.entry, "data"}});
    const std::string blocker = c.blocker;
    // A trailing '/' in blocker asks for a folder; otherwise a file named blocker is written into
    // out.
    if (blocker.back() == '/') {
        fs::create_directories(ToFsPath(dir / ("out/" + blocker)));
    } else {
        fs::create_directories(ToFsPath(dir / "out"));
        WriteBytes(dir / ("out/" + blocker), "in the way");
    }
    // Error 0 means the check sees a file where a folder goes and reports the entry, the blocker
    // and its full path.
    if (c.error == 0) {
        ExpectRaises<EZipException>(
            [&] { UnZip(archive, dir / "out"); },
            FormatText(zip_msg::FileInTheWay, {FromUtf8(c.entry), FromUtf8(c.blocker), dir / ("out/" + blocker)}));
    } else {
        // Otherwise the creation fails, and the message pairs the full path of the file with the
        // system's text for that error.
        ExpectRaises<EFCreateError>([&] { UnZip(archive, dir / "out"); },
                                    FormatText(L"ファイル \"%s\" を作成できません。%s",
                                               {dir / ("out/" + std::string(c.entry)), SysErrorMessage(c.error)}));
    }
    // A failed write must not leave the temporary file entry + ".~unzip" beside it.
    EXPECT_FALSE(IsFile(dir / ("out/" + std::string(c.entry) + ".~unzip")));
}

#ifdef _WIN32
// Creating a file over a folder gives ERROR_ACCESS_DENIED on Windows and EISDIR elsewhere.
constexpr int kFileOverFolder = ERROR_ACCESS_DENIED;
#else
constexpr int kFileOverFolder = EISDIR;
#endif

INSTANTIATE_TEST_SUITE_P(Blockers, BlockedOutputTest,
                         ::testing::Values(BlockedCase{"FileWhereAFolderGoes", "sub/x.txt", "sub", 0},
                                           BlockedCase{"FolderWhereTheFileGoes", "x.txt", "x.txt/", kFileOverFolder}),
                         CaseName());

#ifdef _WIN32
TEST(ReadTest, FolderOnAMissingDriveIsADriveNotFound) {
    std::wstring root;
    // Letters from Z down to D are tried, and the loop stops at the first free one.
    for (wchar_t letter = L'Z'; letter >= L'D' && root.empty(); --letter) {
        const wchar_t candidate[] = {letter, L':', L'\\', L'\0'};
        // DRIVE_NO_ROOT_DIR means the root path is invalid, so no drive uses that letter.
        if (GetDriveTypeW(candidate) == DRIVE_NO_ROOT_DIR) root = candidate;
    }
    ASSERT_FALSE(root.empty()) << "every drive letter is in use";
    ExpectRaises<EDirectoryNotFoundException>([&] { UnZip(Peer("infozip_stored.zip"), root + L"out"); },
                                              L"ドライブが見つかりません");
}
#endif

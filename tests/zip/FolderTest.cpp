// ZipDirectory and UnZip over whole folders, checked against the peer tools.
#include <cstdlib>
#include <set>

#include "ZipFiles.h"
#include "ZipMessages.h"
#include "ZipTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Covers an empty file, a dot file, a 100000-byte file, binary bytes with NUL and 0xFF, and a
// Japanese folder and file name.
const std::map<std::string, std::string> kTree = {
    {"a.txt", "alpha\n"},
    {"empty.txt", ""},
    {".hidden", "hidden files are packed too\n"},
    {"sub/b.txt", std::string(100000, 'b')},
    {"sub/deeper/c.bin", std::string("\0\1\2\3\xFF", 5)},
    {"ソフト/表.txt", "表"},
};

// Creates each file's parent folders first, then an empty folder chain that holds no file and so
// should yield no entry.
void MakeTree(const TTempFolder& dir, const std::string& root) {
    for (const auto& [name, content] : kTree) {
        fs::create_directories(ToFsPath(dir / (root + "/" + name)).parent_path());
        WriteBytes(dir / (root + "/" + name), content);
    }
    fs::create_directories(ToFsPath(dir / (root + "/empty_folder/inner")));
}

#ifndef _WIN32
// Single quotes keep the path as one shell word for std::system.
std::string Quote(const std::wstring& path) { return "'" + ToUtf8(path) + "'"; }
#endif

}  // namespace

TEST(FolderTest, ZipDirectoryThenUnZipGivesTheTreeBack) {
    TTempFolder dir;
    MakeTree(dir, "src");
    ZipDirectory(dir / "backup.zip", dir / "src");

    TZipFile zip;
    zip.Open(dir / "backup.zip", zmRead);
    std::set<std::string> names;
    for (const auto& h : zip.FileInfos()) {
        // In the ZIP format, flag bit 0x0800 marks UTF-8 names and method 8 is deflate. Every
        // entry, even empty.txt, must show both.
        EXPECT_EQ(h.Flag, 0x0800);
        EXPECT_EQ(h.CompressionMethod, 8);
    }
    for (const auto& n : zip.FileNames()) names.insert(ToUtf8(n));
    EXPECT_EQ(names, (std::set<std::string>{"a.txt", "empty.txt", ".hidden", "sub/b.txt", "sub/deeper/c.bin",
                                            "ソフト/表.txt"}));
    zip.Close();

    UnZip(dir / "backup.zip", dir / "out");
    // ReadTree lists files only, so the empty folder is checked separately below.
    std::map<std::string, std::string> expected(kTree.begin(), kTree.end());
    EXPECT_EQ(ReadTree(dir / "out"), expected);
    EXPECT_FALSE(fs::exists(ToFsPath(dir / "out/empty_folder")));
}

#ifndef _WIN32
TEST(FolderTest, PeerToolsAcceptOurArchives) {
    TTempFolder dir;
    MakeTree(dir, "src");
    const std::wstring archive = dir / "backup.zip";
    ZipDirectory(archive, dir / "src");
    // "unzip -tqq" tests every entry quietly and exits 0 only when all of them pass.
    EXPECT_EQ(std::system(("unzip -tqq " + Quote(archive)).c_str()), 0);
    const std::string script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "names = sorted(z.namelist())\n"
        "assert 'ソフト/表.txt' in names, names\n"
        "assert all(i.flag_bits & 0x800 for i in z.infolist())\n";
    WriteBytes(dir / "check.py", script);
    EXPECT_EQ(std::system(("python3 " + Quote(dir / "check.py") + " " + Quote(archive)).c_str()), 0);
}
#endif

TEST(FolderTest, TrailingDelimiterMakesNoDifference) {
    TTempFolder dir;
    MakeTree(dir, "src");
    ZipDirectory(dir / "one.zip", dir / "src");
    ZipDirectory(dir / "two.zip", (dir / "src") + kPathDelim);
    // Byte-for-byte equality means the delimiter changes neither the entry names nor anything else
    // the writer puts out.
    EXPECT_EQ(ReadBytes(dir / "one.zip"), ReadBytes(dir / "two.zip"));
}

TEST(FolderTest, FolderOfEmptyFoldersGivesAnEmptyArchive) {
    TTempFolder dir;
    fs::create_directories(ToFsPath(dir / "src/a/b"));
    ZipDirectory(dir / "empty.zip", dir / "src");
    // Expects only the end-of-central-directory record: its signature plus 18 zero bytes, meaning
    // no entries, no directory and no comment.
    EXPECT_EQ(ReadBytes(dir / "empty.zip"), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    // Unpacking it creates nothing, not even the folder.
    UnZip(dir / "empty.zip", dir / "out");
    EXPECT_FALSE(fs::exists(ToFsPath(dir / "out")));
}

TEST(FolderTest, MissingFolderLeavesAnEmptyArchive) {
    TTempFolder dir;
    WriteBytes(dir / "old.zip", "previous content");
    // The old archive has already been replaced when the error is raised. Its 22 bytes match the
    // empty archive above.
    ExpectRaises<EDirectoryNotFoundException>([&] { ZipDirectory(dir / "old.zip", dir / "missing"); },
                                              L"指定されたパスが見つかりません");
    EXPECT_EQ(ReadBytes(dir / "old.zip").size(), 22u);
    // An empty folder name is refused before any archive file is created.
    ExpectRaises<EZipException>([&] { ZipDirectory(dir / "x.zip", L""); }, zip_msg::EmptyFolder);
    EXPECT_FALSE(IsFile(dir / "x.zip"));
}

TEST(FolderTest, ArchiveInsideThePackedFolderIsLeftOut) {
    TTempFolder dir;
    MakeTree(dir, "src");
    // Because the archive is written inside the folder being packed, it must not pack itself.
    // IndexOf returns -1 for it, and the count stays at kTree's six files.
    ZipDirectory(dir / "src/self.zip", dir / "src");
    TZipFile zip;
    zip.Open(dir / "src/self.zip", zmRead);
    EXPECT_EQ(zip.IndexOf(L"self.zip"), -1);
    EXPECT_EQ(zip.FileCount(), static_cast<int32_t>(kTree.size()));
}

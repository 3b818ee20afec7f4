// ZipDirectory and UnZip over whole folders, checked against the peer tools.
#include <cstdlib>
#include <set>

#include "TestSupport.h"
#include "ZipFiles.h"
#include "ZipMessages.h"

namespace fs = std::filesystem;

namespace {

const std::map<std::string, std::string> kTree = {
    {"a.txt", "alpha\n"},
    {"empty.txt", ""},
    {".hidden", "hidden files are packed too\n"},
    {"sub/b.txt", std::string(100000, 'b')},
    {"sub/deeper/c.bin", std::string("\0\1\2\3\xFF", 5)},
    {"ソフト/表.txt", "表"},
};

void MakeTree(const TempDir& dir, const std::string& root) {
    for (const auto& [name, content] : kTree) {
        fs::create_directories(ToFsPath(dir / (root + "/" + name)).parent_path());
        WriteFileBytes(dir / (root + "/" + name), content);
    }
    fs::create_directories(ToFsPath(dir / (root + "/empty_folder/inner")));
}

#ifndef _WIN32
std::string Quote(const std::wstring& path) { return "'" + U(path) + "'"; }
#endif

}  // namespace

TEST(FolderTest, ZipDirectoryThenUnZipGivesTheTreeBack) {
    TempDir dir;
    MakeTree(dir, "src");
    ZipDirectory(dir / "backup.zip", dir / "src");

    TZipFile zip;
    zip.Open(dir / "backup.zip", zmRead);
    std::set<std::string> names;
    for (const auto& h : zip.FileInfos()) {
        EXPECT_EQ(h.Flag, 0x0800);
        EXPECT_EQ(h.CompressionMethod, 8);
    }
    for (const auto& n : zip.FileNames()) names.insert(U(n));
    EXPECT_EQ(names, (std::set<std::string>{"a.txt", "empty.txt", ".hidden", "sub/b.txt", "sub/deeper/c.bin",
                                            "ソフト/表.txt"}));
    zip.Close();

    UnZip(dir / "backup.zip", dir / "out");
    std::map<std::string, std::string> expected(kTree.begin(), kTree.end());
    EXPECT_EQ(ReadTree(dir / "out"), expected);
    EXPECT_FALSE(fs::exists(ToFsPath(dir / "out/empty_folder")));
}

#ifndef _WIN32
TEST(FolderTest, PeerToolsAcceptOurArchives) {
    TempDir dir;
    MakeTree(dir, "src");
    const std::wstring archive = dir / "backup.zip";
    ZipDirectory(archive, dir / "src");
    EXPECT_EQ(std::system(("unzip -tqq " + Quote(archive)).c_str()), 0);
    const std::string script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "assert z.testzip() is None\n"
        "names = sorted(z.namelist())\n"
        "assert 'ソフト/表.txt' in names, names\n"
        "assert all(i.flag_bits & 0x800 for i in z.infolist())\n";
    WriteFileBytes(dir / "check.py", script);
    EXPECT_EQ(std::system(("python3 " + Quote(dir / "check.py") + " " + Quote(archive)).c_str()), 0);
}
#endif

TEST(FolderTest, TrailingDelimiterMakesNoDifference) {
    TempDir dir;
    MakeTree(dir, "src");
    ZipDirectory(dir / "one.zip", dir / "src");
    ZipDirectory(dir / "two.zip", (dir / "src") + kPathDelim);
    EXPECT_EQ(ReadFileBytes(dir / "one.zip"), ReadFileBytes(dir / "two.zip"));
}

TEST(FolderTest, FolderOfEmptyFoldersGivesAnEmptyArchive) {
    TempDir dir;
    fs::create_directories(ToFsPath(dir / "src/a/b"));
    ZipDirectory(dir / "empty.zip", dir / "src");
    EXPECT_EQ(ReadFileBytes(dir / "empty.zip"), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    // Unpacking it creates nothing, not even the folder.
    UnZip(dir / "empty.zip", dir / "out");
    EXPECT_FALSE(fs::exists(ToFsPath(dir / "out")));
}

TEST(FolderTest, MissingFolderLeavesAnEmptyArchive) {
    TempDir dir;
    WriteFileBytes(dir / "old.zip", "previous content");
    ExpectRaises<EDirectoryNotFoundException>([&] { ZipDirectory(dir / "old.zip", dir / "missing"); },
                                              L"指定されたパスが見つかりません");
    EXPECT_EQ(ReadFileBytes(dir / "old.zip").size(), 22u);
    ExpectRaises<EZipException>([&] { ZipDirectory(dir / "x.zip", L""); }, zip_msg::EmptyFolder);
    EXPECT_FALSE(FileExists(dir / "x.zip"));
}

TEST(FolderTest, ArchiveInsideThePackedFolderIsLeftOut) {
    TempDir dir;
    MakeTree(dir, "src");
    ZipDirectory(dir / "src/self.zip", dir / "src");
    TZipFile zip;
    zip.Open(dir / "src/self.zip", zmRead);
    EXPECT_EQ(zip.IndexOf(L"self.zip"), -1);
    EXPECT_EQ(zip.FileCount(), static_cast<int32_t>(kTree.size()));
}

// Unpacking after a check whose walk asked the disk: files with nothing at
// their place are written there, created exclusively, so that what another
// program put there since the check is never truncated; and temporary names
// beside a replaced file are taken as their creation finds them free.
#include <cerrno>
#include <tuple>

#ifdef _WIN32
#include <windows.h>
#endif

#include "ZipFiles.h"
#include "ZipMessages.h"
#include "ZipNames.h"
#include "ZipTestSupport.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr int kFileExists = ERROR_FILE_EXISTS;
#else
constexpr int kFileExists = EEXIST;
#endif

// What the target wrote after the check: a file, with its folder.
struct AppearedCase {
    const char* Name;
    const char* Entry;     // the release's one entry
    const char* Appeared;  // the file that appears after the check; empty: none
    bool WriteFails;       // the entry's data turns out bad as it is written
    std::map<std::string, std::string> After;
    friend void PrintTo(const AppearedCase& c, std::ostream* out) { *out << c.Name; }
};

class AppearedAfterTheCheck : public testing::TestWithParam<AppearedCase> {};

TEST_P(AppearedAfterTheCheck, IsReplacedWholeAndNeverTruncated) {
    const AppearedCase& c = GetParam();
    TTempFolder dir;
    const std::wstring archive = dir / "release.zip", out = dir / "out";
    ASSERT_TRUE(fs::create_directory(ToFsPath(out)));
    WriteArchive(archive, {{c.Entry, "release"}}, zcStored);
    const TUnpackPlan checked = CheckedPlan(archive, out);

    if (*c.Appeared) {
        const std::wstring appeared = out + kPathDelim + EntryPath(FromUtf8(c.Appeared), kPathDelim);
        fs::create_directories(ToFsPath(ExtractFileDir(appeared)));
        WriteBytes(appeared, "the target's own");
    }
    if (c.WriteFails) SpoilEntryData(archive, 0);
    ASSERT_TRUE(checked.IsFor(TUnpackPlan::BaseOf(out), IdentityOf(archive))) << "the unpacking would ask the disk again";
    TFileStream held(archive, TFileMode::fmOpenRead);
    if (c.WriteFails) {
        EXPECT_THROW(UnZip(held, out, checked), EZipException);
    } else {
        UnZip(held, out, checked);
    }
    EXPECT_EQ(ReadTree(out), c.After) << "nothing half written, no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(
    Unpack, AppearedAfterTheCheck,
    testing::Values(AppearedCase{"FileIsReplacedAsAnyOther", "log.txt", "log.txt", false, {{"log.txt", "release"}}},
                    AppearedCase{"FileOutlivesAFailedWrite", "log.txt", "log.txt", true, {{"log.txt", "the target's own"}}},
                    AppearedCase{"FolderAndFileOutliveAFailedWrite", "logs/run.txt", "logs/run.txt", true,
                                 {{"logs/run.txt", "the target's own"}}},
                    AppearedCase{"FailedWriteInPlaceLeavesNothing", "new/x.txt", "", true, {}}),
    CaseName());

// A folder the check saw, which another program removes before the
// unpacking (a cache the target tidies up as it closes), is made again by
// the first write that misses it, whichever entry that is; so are the
// folders of another spelling that a case-sensitive disk keeps apart.
struct FolderGoneCase {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Entries;
    const char* Checked;  // the folder there at the check
    const char* Removed;  // what is gone after it
};
void PrintTo(const FolderGoneCase& c, std::ostream* out) { *out << c.Name; }

class FolderGoneSinceTheCheck : public testing::TestWithParam<FolderGoneCase> {};

TEST_P(FolderGoneSinceTheCheck, IsMadeAgain) {
    const FolderGoneCase& c = GetParam();
    TTempFolder dir;
    const std::wstring archive = dir / "release.zip", out = dir / "out";
    ASSERT_TRUE(fs::create_directories(ToFsPath(out + kPathDelim + FromUtf8(c.Checked))));
    WriteArchive(archive, c.Entries);
    const TUnpackPlan checked = CheckedPlan(archive, out);
    ASSERT_TRUE(checked.IsFor(TUnpackPlan::BaseOf(out), IdentityOf(archive)));
    if (*c.Removed) fs::remove_all(ToFsPath(out + kPathDelim + FromUtf8(c.Removed)));
    TFileStream held(archive, TFileMode::fmOpenRead);
    UnZip(held, out, checked);
    // Each file under its own name, which on Windows is also the other spelling's.
    for (const auto& [name, content] : c.Entries)
        EXPECT_EQ(ReadBytes(out + kPathDelim + EntryPath(FromUtf8(name), kPathDelim)), content) << name;
    EXPECT_EQ(ReadTree(out).size(), c.Entries.size()) << "no temporary file left";
}

INSTANTIATE_TEST_SUITE_P(
    Unpack, FolderGoneSinceTheCheck,
    testing::Values(FolderGoneCase{"FolderOfTheFirstEntry",
                                   {{"app.exe", "1"}, {"cache/index.dat", "2"}, {"cache/sub/more.dat", "3"}}, "cache", "cache"},
                    FolderGoneCase{"FolderAboveTheFirstEntrysFolder",
                                   {{"app.exe", "1"}, {"cache/sub/more.dat", "3"}, {"cache/index.dat", "2"}}, "cache", "cache"},
                    FolderGoneCase{"FolderBelowOneThatStays",
                                   {{"logs/old/a.txt", "1"}, {"logs/old/b/c.txt", "2"}}, "logs/old", "logs/old"},
                    // Two names of one folder to Windows, two folders here: the
                    // plan makes the first only.
                    FolderGoneCase{"SecondSpellingOfAFolder", {{"Docs/a.txt", "1"}, {"docs/b.txt", "2"}}, "", ""}),
    CaseName());

// A plan stands for the check of the archive it was made of: another
// archive, into the same folder with as many entries and a directory of
// the same size and place, gets a check of its own, which refuses it.
TEST(UnpackAfterCheck, APlanOfAnotherArchiveIsNotUsed) {
    TTempFolder dir;
    const std::wstring checkedArchive = dir / "checked.zip", other = dir / "other.zip", out = dir / "out";
    ASSERT_TRUE(fs::create_directory(ToFsPath(out)));
    WriteArchive(checkedArchive, {{"good.txt", "x"}}, zcStored);
    WriteArchive(other, {{"../e.txt", "x"}}, zcStored);
    const TUnpackPlan checked = CheckedPlan(checkedArchive, out);
    const TArchiveIdentity a = IdentityOf(checkedArchive), b = IdentityOf(other);
    ASSERT_EQ(std::tie(a.DirectoryOffset, a.DirectorySize, a.EntryCount),
              std::tie(b.DirectoryOffset, b.DirectorySize, b.EntryCount));

    TFileStream held(other, TFileMode::fmOpenRead);
    ExpectRaises<EZipException>([&] { UnZip(held, out, checked); },
                                FormatText(zip_msg::UnsafeEntryName, {L"../e.txt"}));
    EXPECT_FALSE(fs::exists(ToFsPath(dir / "e.txt")));
    EXPECT_TRUE(ReadTree(out).empty());
}

// Temporary names beside a replaced file, taken by creating them: an
// existing one is skipped, up to the last the name checks allow for. A new
// file needs none.
struct TakenNamesCase {
    const char* Name;
    bool Installed;  // x.dat stands in the folder before
    int Taken;       // x.dat.~unzip, x.dat.~unzip1, ... stand there too
    bool Fails;
    friend void PrintTo(const TakenNamesCase& c, std::ostream* out) { *out << c.Name; }
};

class TakenNames : public testing::TestWithParam<TakenNamesCase> {};

TEST_P(TakenNames, AreSkippedAndKept) {
    const TakenNamesCase& c = GetParam();
    TTempFolder dir;
    const std::wstring archive = dir / "release.zip", out = dir / "out", file = out + kPathDelim + L"x.dat";
    ASSERT_TRUE(fs::create_directory(ToFsPath(out)));
    WriteArchive(archive, {{"x.dat", "new"}});
    if (c.Installed) WriteBytes(file, "old");
    for (int n = 0; n < c.Taken; ++n)
        WriteBytes(file + kTemporarySuffix + (n ? std::to_wstring(n) : L""), "taken");
    if (c.Fails) {
        ExpectRaises<EFCreateError>([&] { UnZip(archive, out); },
                                    FormatText(L"ファイル \"%s\" を作成できません。%s", {file, SysErrorMessage(kFileExists)}));
    } else {
        UnZip(archive, out);
    }
    std::map<std::string, std::string> tree = ReadTree(out);
    EXPECT_EQ(tree["x.dat"], c.Fails ? "old" : "new");
    tree.erase("x.dat");
    EXPECT_EQ(tree.size(), static_cast<size_t>(c.Taken)) << "a temporary file left, or a taken one gone";
    for (const auto& [name, content] : tree) EXPECT_EQ(content, "taken") << name;
}

INSTANTIATE_TEST_SUITE_P(Unpack, TakenNames,
                         testing::Values(TakenNamesCase{"NewFileIsWrittenInPlace", false, kMaxTemporarySuffixNumber + 1, false},
                                         TakenNamesCase{"ReplacedFileTakesTheLastFreeName", true, kMaxTemporarySuffixNumber, false},
                                         TakenNamesCase{"ReplacedFileFindsNoFreeName", true, kMaxTemporarySuffixNumber + 1, true}),
                         CaseName());

}  // namespace

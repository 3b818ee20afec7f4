// The free space each step of a run asks for before it writes.
#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "CodePage.h"
#include "DiskRoom.h"
#include "Files.h"
#include "TempFolder.h"
#include "ZipFiles.h"

namespace {

// Cluster size for the counted cases; the backup case also counts with a cluster of 1, where every
// byte stands as itself.
constexpr uint64_t Cluster = 4096;

// The backup's archive, as ZipDirectory really writes it, never outgrows
// what the check counts for it, even for data that deflate cannot shrink;
// and the count is not far above it.
struct BackupCase {
    const char* Name;
    uint64_t Size;
    friend void PrintTo(const BackupCase& c, std::ostream* out) { *out << c.Name; }
};

class BackupRoomOfRealArchives : public testing::TestWithParam<BackupCase> {};

TEST_P(BackupRoomOfRealArchives, CoversTheCopyAndTheArchive) {
    const uint64_t size = GetParam().Size;
    TTempFolder temp;
    CreateDirectoryW((temp / L"copy").c_str(), nullptr);
    const std::wstring name = L"更新対象.exe";
    // Seeding from the size gives each case its own fixed bytes, so a failure repeats run after
    // run.
    std::mt19937 random(static_cast<unsigned>(size));
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    WriteBytes(temp / (L"copy\\" + name), bytes);
    ZipDirectory(temp / L"backup.zip", temp / L"copy");
    // The copy and the archive beside it stand on the disk together, so both count; for the Empty
    // case only the archive's own bytes remain.
    const uint64_t written = size + ReadBytes(temp / L"backup.zip").size();

    // Counted byte for byte (a cluster of one byte), then in clusters.
    const uint64_t counted = BackupRoom(size, ToUtf8(name).size(), 1);
    EXPECT_GE(counted, written);
    // The margin is a thousandth plus 64 bytes: for OneMiB, where written is a little over 2 MiB,
    // the count may exceed it by roughly 2 KiB.
    EXPECT_LE(counted, written + written / 1000 + 64);
    // With real clusters the copy and the archive are each rounded by OnDisk on their own before
    // they are added, and the count must cover that sum.
    EXPECT_GE(BackupRoom(size, ToUtf8(name).size(), Cluster), OnDisk(size, Cluster) + OnDisk(written - size, Cluster));
}

INSTANTIATE_TEST_SUITE_P(Deflate, BackupRoomOfRealArchives,
                         testing::Values(BackupCase{"Empty", 0}, BackupCase{"OneByte", 1},
                                         BackupCase{"OneCluster", Cluster}, BackupCase{"OneMiB", 1 << 20},
                                         BackupCase{"FiveMiBAndABit", (5 << 20) + 7}),
                         CaseName());

struct DownloadCase {
    const char* Name;
    // Length of the body, Existing size of the file of the same name already there (0: none), and
    // the room expected for them.
    uint64_t Length, Existing, Needed;
    friend void PrintTo(const DownloadCase& c, std::ostream* out) { *out << c.Name; }
};

class DownloadRoomCases : public testing::TestWithParam<DownloadCase> {};

TEST_P(DownloadRoomCases, CountsTheReplacedFileAsFree) {
    EXPECT_EQ(DownloadRoom(GetParam().Length, GetParam().Existing, Cluster), GetParam().Needed);
}

// 10000 bytes take 3 clusters; a 5000-byte file frees 2 of them, leaving 1; 9000 bytes free all 3;
// a 50000-byte file frees 13, and the room stays 0 rather than going below it.
INSTANTIATE_TEST_SUITE_P(
    Download, DownloadRoomCases,
    testing::Values(DownloadCase{"NoFileOfItsName", 10000, 0, 3 * Cluster},
                    DownloadCase{"EmptyBody", 0, 0, 0},
                    DownloadCase{"SmallerFileReplaced", 10000, 5000, Cluster},
                    DownloadCase{"SameClustersReplaced", 10000, 9000, 0},
                    DownloadCase{"LargerFileReplaced", 10000, 50000, 0}),
    CaseName());

// Sizes in clusters, for reading.
struct UnpackCase {
    const char* Name;
    std::vector<uint64_t> Sizes;
    uint64_t Freed;
    uint64_t Needed;
    friend void PrintTo(const UnpackCase& c, std::ostream* out) { *out << c.Name; }
};

class UnpackingRoomCases : public testing::TestWithParam<UnpackCase> {};

TEST_P(UnpackingRoomCases, IsEverythingWrittenLessWhatWasFreed) {
    std::vector<uint64_t> sizes = GetParam().Sizes;
    // Cases give sizes in clusters; they become bytes here, and Freed and Needed are scaled the
    // same way below.
    for (uint64_t& size : sizes) size *= Cluster;
    EXPECT_EQ(UnpackingRoom(sizes, GetParam().Freed * Cluster, Cluster), GetParam().Needed * Cluster);
}

// FilesAddUp is 3 + 2 + 4 = 9; DeletedExecutable is 3 + 2 - 3 = 2; FitsInWhatWasFreed is 2 - 5,
// held at 0.
INSTANTIATE_TEST_SUITE_P(
    Unpack, UnpackingRoomCases,
    testing::Values(UnpackCase{"NothingToWrite", {}, 0, 0},
                    UnpackCase{"FilesAddUp", {3, 2, 4}, 0, 9},
                    // The target's executable is gone before the first write.
                    UnpackCase{"DeletedExecutableCountsAsFree", {3, 2}, 3, 2},
                    UnpackCase{"FitsInWhatWasFreed", {2}, 5, 0}),
    CaseName());

TEST(UnpackingRoom, RoundsEachFileUpToWholeClusters) {
    EXPECT_EQ(UnpackingRoom({1, 1}, 0, Cluster), 2 * Cluster);
    // Sizes 0, Cluster and Cluster + 1 take 0, 1 and 2 clusters; the one freed byte counts as a
    // whole cluster, so 3 - 1 = 2.
    EXPECT_EQ(UnpackingRoom({0, Cluster, Cluster + 1}, 1, Cluster), 2 * Cluster);
}

TEST(NoRoomMessage, NamesTheStepThePlaceAndBothSizesInGroupedDigits) {
    // 29360128 is grouped by commas, while 999 has no separator to take.
    EXPECT_EQ(ToUtf8(NoRoomMessage(L"リリースを解凍", L"C:\\app\\", 29360128, 999)),
              ToUtf8(L"ディスクの空き領域が足りないため、リリースを解凍できません\n"
                     L"C:\\app\\ に 29,360,128 バイトの空きが必要ですが、空きは 999 バイトです\n"
                     L"アプリには手を付けていません"));
    // 1000 gets its comma too, and the message is built even when the free space exceeds the need.
    EXPECT_NE(NoRoomMessage(L"x", L"C:\\", 1000, 100000).find(L"1,000 バイトの空きが必要ですが、空きは 100,000 バイト"),
              std::wstring::npos);
}

}  // namespace

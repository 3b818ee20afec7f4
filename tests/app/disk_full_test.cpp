// Whole update runs with the tool and its target installed on a small file
// system of their own (the tmpfs that the small_disk fixture mounts): a step
// that would not fit is refused before it writes, a step that fails removes
// what it wrote, and a write that fails names its file and the reason.
#include <filesystem>
#include <random>
#include <regex>
#include <stdexcept>

#include "Backup.h"
#include "CaseNames.h"
#include "Exceptions.h"
#include "FileStream.h"
#include "FileSystem.h"
#include "Files.h"
#include "Raises.h"
#include "http_test_support.h"
#include "update_run_support.h"

namespace {

constexpr uint64_t MiB = 1 << 20;

// The free bytes the caller may use on the volume of the folder.
uint64_t FreeBytes(const std::wstring& folder) {
    ULARGE_INTEGER available{};
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr))
        throw std::runtime_error("no free space for " + ToUtf8(folder));
    return available.QuadPart;
}

// What a file takes on the tmpfs: whole pages.
uint64_t Pages(uint64_t size) { return (size + 4095) / 4096 * 4096; }

uint64_t FileSizeOf(const std::wstring& file) { return std::filesystem::file_size(ToFsPath(file)); }

// Bytes that deflate cannot shrink.
std::string RandomBytes(uint64_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    return bytes;
}

// Our error for a step that does not fit: the step, where, what it needs,
// what is free. Empty Folder when the text is not one.
struct TNoRoom {
    std::wstring What, Folder;
    uint64_t Needed = 0, Free = 0;
};

uint64_t Number(std::wstring digits) {
    std::erase(digits, L',');
    return std::stoull(digits);
}

TNoRoom ParseNoRoom(const std::wstring& text) {
    static const std::wregex pattern(L"ディスクの空き領域が足りないため、(.+)できません\n"
                                     L"(.+) に ([0-9,]+) バイトの空きが必要ですが、空きは ([0-9,]+) バイトです\n"
                                     L"アプリには手を付けていません\\.");
    std::wsmatch match;
    if (!std::regex_match(text, match, pattern)) return {};
    return {match[1], match[2], Number(match[3]), Number(match[4])};
}

std::wstring DiskFullText() { return SysErrorMessage(ERROR_DISK_FULL); }

class SmallDisk : public UpdateRun {
protected:
    void SetUp() override {
        ClearDisk();
        UpdateRun::SetUp();
    }
    void TearDown() override {
        UpdateRun::TearDown();
        ClearDisk();
    }
    std::wstring InstallRoot() const override { return TERVAST_SMALL_DISK; }

    uint64_t Free() const { return FreeBytes(AppDir); }
    std::wstring Filler() const { return InstallRoot() + L"\\filler.bin"; }
    std::wstring CopyFolder() const { return AppDir + L"\\$$$_process_bkup_"; }
    std::wstring TempArchive() const { return AppDir + L"\\$$$_create.zip"; }
    std::wstring Downloaded() const { return AppDir + L"\\" + Release; }

    // Fills the disk so that exactly Bytes (whole pages) stay free.
    void LeaveFree(uint64_t bytes) {
        DeleteFileW(Filler().c_str());
        const uint64_t free = Free();
        ASSERT_GE(free, bytes) << "the small disk is too small for this case";
        TFileStream filler(Filler(), TFileMode::fmCreate);
        const std::string block(MiB, '\0');
        for (uint64_t left = free - bytes; left > 0;) {
            const uint64_t n = std::min<uint64_t>(left, block.size());
            filler.WriteBuffer(block.data(), static_cast<int64_t>(n));
            left -= n;
        }
        // The volume that the tool asks is the tmpfs itself, to the byte.
        ASSERT_EQ(Free(), bytes);
    }

    // The installed target grows by bytes that deflate cannot shrink.
    void PadTarget(uint64_t bytes) {
        OldTarget += RandomBytes(bytes, 19);
        WriteBytes(Target, OldTarget);
    }

    // After a run that ended early: the target runs as it was, the tool is
    // idle, the message window never asked for the target, and the copy
    // folder, the temporary archive, a partial download and the temporary
    // files of an unpacking are gone.
    void ExpectTargetUntouchedAndNothingHalfDone(const TTool& tool, const TProcess& target) const {
        EXPECT_TRUE(target.Running());
        EXPECT_EQ(ReadBytes(Target), OldTarget);
        EXPECT_FALSE(IsShown(FindWindowW(nullptr, kMessageTitle)));
        EXPECT_TRUE(WaitUntil([&] { return IsWindowEnabled(tool.Named(L"bbtnStart")) != FALSE; }))
            << "the tool must be idle again";
        EXPECT_FALSE(IsFolder(CopyFolder()));
        EXPECT_FALSE(IsFile(TempArchive()));
        std::vector<std::wstring> names;
        ListFilesByMask(names, AppDir, L"*.~unzip*");
        EXPECT_TRUE(names.empty()) << ToUtf8(names.front());
    }

    bool ReleaseWasFetched() const {
        for (const auto& line : ServerLog(ToUtf8(Release)))
            if (line.at(0) == "GET") return true;
        return false;
    }

private:
    // Everything on the small disk, once the programs that ran from it let go.
    void ClearDisk() const {
        namespace fs = std::filesystem;
        const fs::path root = ToFsPath(InstallRoot());
        const bool empty = WaitUntil([&] {
            std::error_code error;
            for (const fs::directory_entry& entry : fs::directory_iterator(root, error)) {
                std::error_code ignored;
                fs::remove_all(entry.path(), ignored);
            }
            return fs::is_empty(root, error) && !error;
        });
        if (!empty) throw std::runtime_error("the small disk cannot be emptied");
    }
};

// ------------------------------------------------------------ the backup

TEST_F(SmallDisk, BackupThatDoesNotFitIsRefusedAndTheNextRunCompletesOnceThereIsRoom) {
    PadTarget(8 * MiB);
    const uint64_t targetSize = OldTarget.size();
    PublishNewTarget();
    auto target = StartTarget();
    // Room for the copy, not for the archive beside it.
    ASSERT_NO_FATAL_FAILURE(LeaveFree(12 * MiB));
    TTool tool(Tool, Target);
    tool.Start();

    const std::wstring text = tool.ErrorBox();
    const TNoRoom room = ParseNoRoom(text);
    EXPECT_EQ(room.What, L"バックアップを作成") << ToUtf8(text);
    EXPECT_EQ(room.Folder, AppDir + L"\\");
    EXPECT_EQ(room.Free, 12 * MiB);
    EXPECT_GE(room.Needed, 2 * Pages(targetSize));
    EXPECT_LE(room.Needed, 2 * Pages(targetSize) + targetSize / 1000 + 8192);
    ExpectTargetUntouchedAndNothingHalfDone(tool, *target);
    EXPECT_FALSE(IsFolder(BackupFolder()));
    EXPECT_EQ(Free(), 12 * MiB) << "something was written";
    EXPECT_FALSE(ReleaseWasFetched());

    // Room made: the same tool runs again and completes.
    ASSERT_TRUE(DeleteFileW(Filler().c_str()));
    tool.Start();
    MessageLines(tool);
    PostClose(FindTopWindow(target->Id(), kOldTitle));
    ExpectCompleted(tool);
    EXPECT_EQ(EntryBytes(TodaysBackup(), L"target.exe"), OldTarget);
}

// The backup itself on a full disk (no room check before it): it fails with
// the system's reason and where, and leaves nothing of itself.
struct FullBackupCase {
    const char* Name;
    uint64_t Free;
    bool CopyFails;  // else the archive beside the copy
    friend void PrintTo(const FullBackupCase& c, std::ostream* out) { *out << c.Name; }
};

class FullBackup : public SmallDisk, public testing::WithParamInterface<FullBackupCase> {};

TEST_P(FullBackup, FailsNamingWhereAndLeavesNothing) {
    PadTarget(8 * MiB);
    ASSERT_NO_FATAL_FAILURE(LeaveFree(GetParam().Free));
    const auto backup = [&] { BackupCurrentVersion(Target, L"korvane_bkup"); };
    if (GetParam().CopyFails) {
        ExpectRaises<EInOutError>(backup, DiskFullText() + L" (" + CopyFolder() + L"\\target.exe へのコピー)");
    } else {
        ExpectRaises<EWriteError>(backup, std::wstring(rtl_msg::WriteError) + L": " + TempArchive() + L" (" +
                                              DiskFullText() + L")");
    }
    EXPECT_EQ(Free(), GetParam().Free) << "something was left";
    EXPECT_FALSE(IsFolder(CopyFolder()));
    EXPECT_FALSE(IsFile(TempArchive()));
    EXPECT_FALSE(IsFolder(BackupFolder()));
    EXPECT_EQ(ReadBytes(Target), OldTarget);
}

INSTANTIATE_TEST_SUITE_P(Backup, FullBackup,
                         testing::Values(FullBackupCase{"CopyDoesNotFit", 4 * MiB, true},
                                         FullBackupCase{"ArchiveDoesNotFit", 12 * MiB, false}),
                         CaseName());

// ------------------------------------------------------------ the download

enum class TDownloadEnd { NoRoom, WriteError, CutOff };

struct DownloadCase {
    const char* Name;
    const wchar_t* Route;
    uint64_t ReleaseSize;  // of its one data file, that deflate cannot shrink
    uint64_t Free;         // 0: the disk as it is
    TDownloadEnd End;
    friend void PrintTo(const DownloadCase& c, std::ostream* out) { *out << c.Name; }
};

class FailedDownload : public SmallDisk, public testing::WithParamInterface<DownloadCase> {
protected:
    void SetUp() override {
        Route = GetParam().Route;
        SmallDisk::SetUp();
    }
};

TEST_P(FailedDownload, LeavesNoPartialFileAndTheTargetUntouched) {
    const DownloadCase& c = GetParam();
    const std::wstring data = Root / L"data.bin";
    WriteBytes(data, RandomBytes(c.ReleaseSize, 7));
    Publish({{TargetFileName(), fixture_exe::new_target}, {L"data.bin", data}});
    auto target = StartTarget();
    if (c.Free) {
        ASSERT_NO_FATAL_FAILURE(LeaveFree(c.Free));
    }
    const uint64_t freeBefore = Free();
    TTool tool(Tool, Target);
    tool.Start();

    const std::wstring text = tool.ErrorBox();
    switch (c.End) {
    case TDownloadEnd::NoRoom: {
        const TNoRoom room = ParseNoRoom(text);
        EXPECT_EQ(room.What, L"リリースをダウンロード") << ToUtf8(text);
        EXPECT_EQ(room.Folder, AppDir + L"\\");
        EXPECT_EQ(room.Needed, Pages(FileSizeOf(Published())));
        EXPECT_EQ(room.Free, Free());
        EXPECT_FALSE(ReleaseWasFetched()) << "refused only after the GET";
        break;
    }
    case TDownloadEnd::WriteError:
        EXPECT_EQ(text, std::wstring(rtl_msg::WriteError) + L": " + Downloaded() + L" (" + DiskFullText() + L")");
        break;
    case TDownloadEnd::CutOff:
        EXPECT_TRUE(text.starts_with(L"本文が途中で切れました")) << ToUtf8(text);
        break;
    }
    ExpectTargetUntouchedAndNothingHalfDone(tool, *target);
    EXPECT_FALSE(IsFile(Downloaded())) << "a partial download stays";
    // This run's backup is made and stays; nothing else is left on the disk.
    EXPECT_EQ(EntryBytes(TodaysBackup(), L"target.exe"), OldTarget);
    EXPECT_EQ(Free(), freeBefore - Pages(FileSizeOf(TodaysBackup())));
}

INSTANTIATE_TEST_SUITE_P(
    Download, FailedDownload,
    testing::Values(DownloadCase{"TooLargeWithItsLength", L"static", 20 * MiB, 10 * MiB, TDownloadEnd::NoRoom},
                    DownloadCase{"TooLargeInChunks", L"staticchunked", 20 * MiB, 10 * MiB, TDownloadEnd::WriteError},
                    DownloadCase{"CutOffHalfWay", L"staticcut", 4 * MiB, 0, TDownloadEnd::CutOff}),
    CaseName());

// ------------------------------------------------------------ the unpacking

// A file of the release, and the file of its name installed before the run
// (empty: none).
struct TReleasedFile {
    const wchar_t* Name;
    std::string Installed, Released;
};

struct UnpackCase {
    const char* Name;
    std::vector<TReleasedFile> Files;  // after the executable
    uint64_t Free;
    friend void PrintTo(const UnpackCase& c, std::ostream* out) { *out << c.Name; }
};

class ReleaseThatDoesNotFit : public SmallDisk, public testing::WithParamInterface<UnpackCase> {};

TEST_P(ReleaseThatDoesNotFit, IsRefusedBeforeTheTargetIsClosed) {
    const UnpackCase& c = GetParam();
    std::vector<std::pair<std::wstring, std::wstring>> entries{{TargetFileName(), fixture_exe::new_target}};
    uint64_t released = 0;
    for (const TReleasedFile& file : c.Files) {
        WriteBytes(Root / file.Name, file.Released);
        entries.emplace_back(file.Name, Root / file.Name);
        if (!file.Installed.empty()) WriteBytes(AppDir + L"\\" + file.Name, file.Installed);
        released += Pages(file.Released.size());
    }
    Publish(entries);
    auto target = StartTarget();
    ASSERT_NO_FATAL_FAILURE(LeaveFree(c.Free));
    TTool tool(Tool, Target);
    tool.Start();

    const std::wstring text = tool.ErrorBox();
    const TNoRoom room = ParseNoRoom(text);
    EXPECT_EQ(room.What, L"リリースを解凍") << ToUtf8(text);
    EXPECT_EQ(room.Folder, AppDir + L"\\");
    // What was free at the check, the download standing there then.
    EXPECT_EQ(room.Free, Free() - Pages(FileSizeOf(Published())));
    // Every file is written, each replacing one beside what it replaces,
    // before any is renamed into place; the old executable is gone by then.
    EXPECT_EQ(room.Needed, Pages(FileSizeOf(fixture_exe::new_target)) + released - Pages(OldTarget.size()));
    ExpectTargetUntouchedAndNothingHalfDone(tool, *target);
    for (const TReleasedFile& file : c.Files) {
        if (!file.Installed.empty()) {
            EXPECT_EQ(ReadBytes(AppDir + L"\\" + file.Name), file.Installed);
        }
    }
    // The download is deleted, as after any refusal of the check.
    EXPECT_FALSE(IsFile(Downloaded())) << "the download stays";
    EXPECT_EQ(EntryBytes(TodaysBackup(), L"target.exe"), OldTarget);
    EXPECT_EQ(Free(), c.Free - Pages(FileSizeOf(TodaysBackup())));
}

INSTANTIATE_TEST_SUITE_P(
    Unpack, ReleaseThatDoesNotFit,
    testing::Values(
        // A small archive of zeros that unpacks to more than the disk holds.
        UnpackCase{"UnpacksToMoreThanTheDisk", {{L"data.bin", "", std::string(30 * MiB, '\0')}}, 10 * MiB},
        // No growth in the end, but the new file is written beside the old
        // one before it replaces it.
        UnpackCase{"ReplacedFileNeedsRoomBesideIt",
                   {{L"data.bin", RandomBytes(12 * MiB, 1), RandomBytes(12 * MiB, 2)}},
                   20 * MiB},
        // Room for one new version beside its old one (after the download
        // of both), not for both at once.
        UnpackCase{"ReplacedFilesNeedRoomBesideThemAllAtOnce",
                   {{L"data.bin", RandomBytes(10 * MiB, 1), RandomBytes(10 * MiB, 2)},
                    {L"more.bin", RandomBytes(10 * MiB, 3), RandomBytes(10 * MiB, 4)}},
                   36 * MiB}),
    CaseName());

// The disk fills while the tool waits for the target to close, after the
// check found room: the unpacking meets it at a file the release adds
// (written in place) or at one it replaces (written beside it). Everything
// the unpacking wrote is removed, the added file too, every replaced file
// is old, the target is written back from the backup and runs, and the
// error names the file and the system's reason, and no file as new.
struct FullUnpackCase {
    const char* Name;
    uint64_t Added;     // the size of added.bin, which nothing stands in the way of
    uint64_t Replaced;  // the size of data.bin, and of the data.bin installed
    bool AddedFails;    // the disk is full at added.bin, else at data.bin
    friend void PrintTo(const FullUnpackCase& c, std::ostream* out) { *out << c.Name; }
};

class UnpackingOnAFullDisk : public SmallDisk, public testing::WithParamInterface<FullUnpackCase> {};

TEST_P(UnpackingOnAFullDisk, RemovesWhatItWroteAndRestoresTheTarget) {
    const FullUnpackCase& c = GetParam();
    const std::wstring added = AppDir + L"\\added.bin", data = AppDir + L"\\data.bin";
    const std::string newAdded = RandomBytes(c.Added, 3), oldData = RandomBytes(c.Replaced, 4);
    WriteBytes(Root / L"added.bin", newAdded);
    WriteBytes(Root / L"data.bin", RandomBytes(c.Replaced, 5));
    Publish({{TargetFileName(), fixture_exe::new_target}, {L"added.bin", Root / L"added.bin"},
             {L"data.bin", Root / L"data.bin"}});
    WriteBytes(data, oldData);
    TWaitingRun run(*this);
    // Room for the new executable (and the added file) alone; the old
    // executable's room comes free as the wait ends, and the way back needs it.
    const uint64_t room = Pages(FileSizeOf(fixture_exe::new_target)) + (c.AddedFails ? 0 : Pages(c.Added)) + 2 * MiB;
    ASSERT_NO_FATAL_FAILURE(LeaveFree(room));
    run.CloseTarget();

    const std::wstring text = run.Tool.ErrorBox();
    const std::wstring full = c.AddedFails ? added : data;
    EXPECT_TRUE(text.starts_with(std::wstring(rtl_msg::WriteError) + L": " + full + L" (" + DiskFullText() + L")\n"))
        << ToUtf8(text);
    EXPECT_NE(text.find(L"元のモジュールをバックアップ " + TodaysBackup() + L" から復元しました"), std::wstring::npos)
        << ToUtf8(text);
    EXPECT_EQ(text.find(L"新しい版"), std::wstring::npos) << ToUtf8(text);
    EXPECT_FALSE(IsFile(added)) << "what the unpacking added is taken back";
    EXPECT_EQ(ReadBytes(data), oldData);
    EXPECT_EQ(ReadBytes(Target), OldTarget);
    EXPECT_TRUE(WaitUntil([] { return FindWindowW(nullptr, kOldTitle.c_str()) != nullptr; }))
        << "the restored target is not running";
    std::vector<std::wstring> names;
    ListFilesByMask(names, AppDir, L"*.~unzip*");
    EXPECT_TRUE(names.empty()) << ToUtf8(names.front());
    EXPECT_FALSE(IsFile(Downloaded())) << "the download stays";
    EXPECT_EQ(run.Tool.Close(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Unpack, UnpackingOnAFullDisk,
                         testing::Values(FullUnpackCase{"AtTheAddedFile", 8 * MiB, MiB, true},
                                         FullUnpackCase{"AtTheReplacedFile", 64 * 1024, 8 * MiB, false}),
                         CaseName());

}  // namespace

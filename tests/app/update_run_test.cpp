// Whole update runs of the real tool under Wine: a fixture program installed
// as the target (running or not), the tool beside it, the release archive
// served by the local HTTPS test server, the start button pressed from here.
#include <windows.h>

#include <tlhelp32.h>

#include <optional>

#include "CaseNames.h"
#include "Exceptions.h"
#include "FileNameRules.h"
#include "Files.h"
#include "Handles.h"
#include "ShowWatch.h"
#include "Texts.h"
#include "http_test_support.h"
#include "update_run_support.h"

namespace {

// A value of the settings file in the tool's folder.
std::wstring Setting(const std::wstring& folder, const wchar_t* key) {
    wchar_t buffer[512];
    DWORD got = GetPrivateProfileStringW(L"作業環境", key, L"<missing>", buffer, 512,
                                         (folder + L"\\_Tervast.ini").c_str());
    return std::wstring(buffer, got);
}
TEST_F(UpdateRun, CompletesWhileTheTargetRunsAndEndsItself) {
    PublishNewTarget();
    CreateDirectoryW(BackupFolder().c_str(), nullptr);
    for (const wchar_t* old : {L"240101_01.zip", L"240101_02.zip", L"240102_01.zip"})
        WriteBytes(BackupFolder() + L"\\" + old, "old");
    auto target = StartTarget();

    TTool tool(Tool, Target);
    // Used by this run, and written back before the tool ends itself.
    SetWindowTextRemote(tool.Named(L"editSedaiFunctionCount"), L"3");
    tool.Start();

    EXPECT_EQ(MessageLines(tool),
              (std::vector<std::wstring>{L"モジュールを更新します", L"テスト用アプリ", L"を終了してください"}));
    EXPECT_EQ(tool.Status(), kWaitStatus);
    EXPECT_TRUE(target->Running()) << "the tool must wait for the target";
    tool.Start();  // queued during the run: must not start a second one
    PostClose(FindTopWindow(target->Id(), kOldTitle));

    ASSERT_TRUE(tool.WaitStatus(kFinalStatus)) << ToUtf8(tool.Status());
    auto finished = std::chrono::steady_clock::now();
    EXPECT_EQ(tool.Process.WaitExit(15s), 0u);
    EXPECT_GT(std::chrono::steady_clock::now() - finished, 3s);

    EXPECT_EQ(VersionOf(Target, vkFileVersion), L"2.0.0.0");
    EXPECT_TRUE(WaitUntil([] { return FindWindowW(nullptr, kNewTitle.c_str()) != nullptr; }))
        << "the new target was not started";
    EXPECT_FALSE(IsFile(AppDir + L"\\" + Release)) << "the downloaded archive stays";
    EXPECT_EQ(Setting(AppDir, L"世代管理機能カウント数"), L"3");
    // Three generations kept and renumbered per date; this run's backup holds the old target.
    EXPECT_EQ(ZipNames(BackupFolder()),
              (std::set<std::wstring>{L"240101_01.zip", L"240102_01.zip", Today() + L"_01.zip"}));
    EXPECT_EQ(EntryBytes(TodaysBackup(), L"target.exe"), OldTarget);
}

// What the user changed on the settings page, and the run used, outlives
// the tool's own end.
TEST_F(UpdateRun, SettingsChangedOnThePageAreKeptAfterACompletedRun) {
    PublishNewTarget();
    TTool tool(Tool, Target);
    HWND check = tool.Named(L"ckSedaiFunction");
    PostMessageW(check, BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return !IsChecked(check); }));
    SetWindowTextRemote(tool.Named(L"editBkupDirName"), L"bk2");
    SetWindowTextRemote(tool.Named(L"editSedaiFunctionCount"), L"7");
    tool.Start();
    ExpectCompleted(tool);
    EXPECT_EQ(ZipNames(AppDir + L"\\bk2").size(), 1u) << "the run did not use the changed folder";
    EXPECT_EQ(Setting(AppDir, L"世代管理機能を有効にする"), L"0");
    EXPECT_EQ(Setting(AppDir, L"バックアップ先フォルダ名"), L"bk2");
    EXPECT_EQ(Setting(AppDir, L"世代管理機能カウント数"), L"7");
}

// A settings file that cannot be written: the error box names it before
// the backup, and the run goes on to its end all the same.
TEST_F(UpdateRun, UnwritableSettingsAreShownAndTheRunStillEnds) {
    PublishNewTarget();
    const std::wstring ini = AppDir + L"\\_Tervast.ini";
    const std::string before = ReadBytes(ini);
    ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY));
    TTool tool(Tool, Target);
    SetWindowTextRemote(tool.Named(L"editSedaiFunctionCount"), L"3");
    tool.Start();
    HWND box = WaitForMessageBox(tool.Process, kErrorCaption, 30s);
    EXPECT_EQ(ToUtf8(MessageBoxText(box)), ToUtf8(ini + L" に書き込めません."));
    EXPECT_TRUE(ZipNames(BackupFolder()).empty()) << "shown after the backup";
    CloseBox(box);
    ExpectCompleted(tool);
    SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadBytes(ini), before);
}

// A release may ship the settings file: it is installed as shipped, and
// nothing of the tool writes over it, whether the tool ends itself or the
// user closes it while the final status shows.
struct ShippedSettingsCase {
    const char* Name;
    bool ClosedByTheUser;
    friend void PrintTo(const ShippedSettingsCase& c, std::ostream* out) { *out << c.Name; }
};

class ShippedSettings : public UpdateRun, public testing::WithParamInterface<ShippedSettingsCase> {};

TEST_P(ShippedSettings, StayAsShipped) {
    const std::wstring shipped = Root / L"shipped.ini";
    WriteBytes(shipped, Utf16FileBytes(L"[作業環境]\r\n世代管理機能を有効にする=0\r\nバックアップ先フォルダ名=shipped_bk\r\n"
                                       L"世代管理機能カウント数=9\r\n"));
    Publish({{TargetFileName(), fixture_exe::new_target}, {L"_Tervast.ini", shipped}});
    TTool tool(Tool, Target);
    // Written when the run starts, then replaced by the release.
    SetWindowTextRemote(tool.Named(L"editSedaiFunctionCount"), L"4");
    tool.Start();
    ASSERT_TRUE(tool.WaitStatus(kFinalStatus)) << ToUtf8(tool.Status());
    if (GetParam().ClosedByTheUser) PostClose(tool.Main);
    EXPECT_EQ(tool.Process.WaitExit(15s), 0u);
    EXPECT_EQ(VersionOf(Target, vkFileVersion), L"2.0.0.0");
    EXPECT_EQ(ReadBytes(AppDir + L"\\_Tervast.ini"), ReadBytes(shipped));
}

INSTANTIATE_TEST_SUITE_P(Release, ShippedSettings,
                         testing::Values(ShippedSettingsCase{"ToolEndsItself", false},
                                         ShippedSettingsCase{"ClosedDuringTheFinalStatus", true}),
                         CaseName());

TEST_F(UpdateRun, TargetNotRunningIsReplacedAtOnce) {
    PublishNewTarget();
    TTool tool(Tool, Target);
    tool.Start();
    ExpectCompleted(tool);
}

// Started by a command line that Windows could read as "...\Program.exe" if
// the path were not quoted.
TEST_F(UpdateRun, PathWithSpacesStartsExactlyTheTarget) {
    CreateDirectoryW((Root / L"Program Files").c_str(), nullptr);
    Install(L"Program Files\\My App", L"my target.exe", fixture_exe::japanese);
    ASSERT_TRUE(CopyFileW(fixture_exe::no_version, (Root / L"Program.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(fixture_exe::no_version, (Root / L"Program Files\\My.exe").c_str(), FALSE));
    PublishNewTarget();

    TTool tool(Tool, Target);
    tool.Start();
    ASSERT_TRUE(tool.WaitStatus(kFinalStatus)) << ToUtf8(tool.Status());
    EXPECT_EQ(tool.Process.WaitExit(15s), 0u);
    EXPECT_TRUE(WaitUntil([] { return FindWindowW(nullptr, kNewTitle.c_str()) != nullptr; }));
    EXPECT_EQ(FindWindowW(nullptr, fixture_title::no_version), nullptr) << "another program was started";
    CloseAll(fixture_title::no_version);
}

TEST_F(UpdateRun, TargetWithoutDescriptionShowsAnEmptyMiddleLine) {
    Install(L"plain", L"target.exe", fixture_exe::no_version);
    PublishNewTarget();
    auto target = std::make_unique<TProcess>(Target, L"");
    WaitForWindow(*target, fixture_title::no_version);

    TTool tool(Tool, Target);
    tool.Start();
    EXPECT_EQ(MessageLines(tool), (std::vector<std::wstring>{L"モジュールを更新します", L"", L"を終了してください"}));
    PostClose(FindTopWindow(target->Id(), fixture_title::no_version));
    ASSERT_TRUE(tool.WaitStatus(kFinalStatus)) << ToUtf8(tool.Status());
    EXPECT_EQ(tool.Process.WaitExit(15s), 0u);
}

// Whether a process runs that executable. A started process exists from
// CreateProcessW on, before the run's final status, while its window may
// come later.
bool Runs(const std::wstring& executable) {
    TKernelHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) throw TDriverError("cannot list the processes");
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        TKernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
        wchar_t image[1024];
        DWORD size = 1024;
        if (process && QueryFullProcessImageNameW(process.Get(), 0, image, &size) &&
            SameFileName(std::wstring(image, size), executable))
            return true;
    }
    return false;
}

// A window titled like the updated application is brought forward instead
// of starting the target; its owner, when minimised, is restored first.
struct TitledWindowCase {
    const char* Name;
    const wchar_t* Fixture;
    const wchar_t* Owner;  // title of the owner window, or nullptr
    friend void PrintTo(const TitledWindowCase& c, std::ostream* out) { *out << c.Name; }
};

class UpdatedWindow : public UpdateRun, public testing::WithParamInterface<TitledWindowCase> {};

TEST_P(UpdatedWindow, ExistingWindowMeansNothingIsStarted) {
    PublishNewTarget();
    TProcess updated(GetParam().Fixture, L"");
    WaitForWindow(updated, L"アップデートされたアプリ");
    HWND owner = GetParam().Owner ? FindWindowW(nullptr, GetParam().Owner) : nullptr;
    if (GetParam().Owner) {
        ASSERT_NE(owner, nullptr);
        ASSERT_TRUE(WaitUntil([owner] { return IsIconic(owner) != FALSE; }));
    }

    TTool tool(Tool, Target);
    tool.Start();
    ASSERT_TRUE(tool.WaitStatus(kFinalStatus)) << ToUtf8(tool.Status());
    EXPECT_EQ(VersionOf(Target, vkFileVersion), L"2.0.0.0");
    if (owner) {
        EXPECT_TRUE(WaitUntil([owner] { return !IsIconic(owner); }, 5s)) << "the owner stays minimised";
    }
    EXPECT_EQ(tool.Process.WaitExit(15s), 0u);
    EXPECT_FALSE(Runs(Target)) << "the target was started";
}

INSTANTIATE_TEST_SUITE_P(
    Restart, UpdatedWindow,
    testing::Values(TitledWindowCase{"WithoutOwner", fixture_exe::updated_app, nullptr},
                    TitledWindowCase{"WithMinimisedOwner", fixture_exe::owned_updated_app, L"Tervast fixture owner"}),
    CaseName());

// ------------------------------------------------------------ early ends

// A release whose executable unpacks but cannot start: the old one is
// written back from the backup and runs again, as before the run.
TEST_F(UpdateRun, ReleaseThatCannotStartIsRolledBack) {
    const std::wstring notAProgram = Root / L"not_a_program.exe";
    WriteBytes(notAProgram, std::string(4096, 'x'));
    Publish({{L"target.exe", notAProgram}});
    TWaitingRun run(*this);
    run.CloseTarget();
    ASSERT_EQ(run.Target->WaitExit(), 0u);

    std::wstring text = run.Tool.ErrorBox();
    EXPECT_TRUE(text.starts_with(L"起動できませんでした\n")) << ToUtf8(text);
    EXPECT_NE(text.find(L"元のモジュールをバックアップ " + TodaysBackup() + L" から復元しました"), std::wstring::npos)
        << ToUtf8(text);
    EXPECT_NE(text.find(L"復元した " + Target + L" を起動しました"), std::wstring::npos) << ToUtf8(text);
    EXPECT_EQ(ReadBytes(Target), OldTarget);
    EXPECT_TRUE(WaitUntil([] { return FindWindowW(nullptr, kOldTitle.c_str()) != nullptr; }))
        << "the restored target is not running";
    EXPECT_EQ(run.Tool.Status(), L"") << "the unpacking's text stays";
    EXPECT_TRUE(IsWindowEnabled(run.Tool.Named(L"bbtnStart"))) << "the tool must be idle again";
    EXPECT_EQ(run.Tool.Close(), 0u);
}

// A file of the release that cannot be replaced (here held open by another
// program) fails the unpacking before anything is replaced, and the file it
// added is taken back: the old executable comes back and runs, the file it
// replaces is old, no file is named as new, and the download is deleted.
TEST_F(UpdateRun, LockedFileRestoresTheOldTargetAndDeletesTheDownload) {
    const std::wstring data = Root / L"data.bin", added = Root / L"added.txt";
    WriteBytes(data, "new data");
    WriteBytes(added, "added by the release");
    Publish({{L"target.exe", fixture_exe::new_target}, {L"added.txt", added}, {L"data.bin", data}});
    const std::wstring installed = AppDir + L"\\data.bin";
    WriteBytes(installed, "old data");
    HANDLE lock = CreateFileW(installed.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    TWaitingRun run(*this);
    run.CloseTarget();

    std::wstring text = run.Tool.ErrorBox();
    CloseHandle(lock);
    EXPECT_NE(text.find(installed), std::wstring::npos) << ToUtf8(text);
    EXPECT_NE(text.find(L"元のモジュールをバックアップ " + TodaysBackup() + L" から復元しました"), std::wstring::npos)
        << ToUtf8(text);
    EXPECT_EQ(run.Tool.Status(), L"") << "the unpacking's text stays";
    EXPECT_EQ(ReadBytes(Target), OldTarget);
    EXPECT_EQ(ReadBytes(installed), "old data");
    EXPECT_EQ(text.find(L"新しい版"), std::wstring::npos) << ToUtf8(text);
    EXPECT_FALSE(IsFile(AppDir + L"\\added.txt")) << "what the unpacking added is taken back";
    std::vector<std::wstring> names;
    ListFilesByMask(names, AppDir, L"*.~unzip*");
    EXPECT_TRUE(names.empty()) << ToUtf8(names.front());
    EXPECT_TRUE(WaitUntil([] { return FindWindowW(nullptr, kOldTitle.c_str()) != nullptr; }))
        << "the restored target is not running";
    EXPECT_FALSE(IsFile(AppDir + L"\\" + Release)) << "the download stays";
    EXPECT_EQ(run.Tool.Close(), 0u);
}

// Releases that only reading them whole shows to be wrong: the run ends
// before the message window, with the target still running and untouched,
// this run's backup kept, the download deleted.
struct BadReleaseCase {
    const char* Name;
    const wchar_t* Release;               // made by make_releases.py
    std::vector<std::wstring> Named;      // what the error must name
    friend void PrintTo(const BadReleaseCase& c, std::ostream* out) { *out << c.Name; }
};

class BadRelease : public UpdateRun, public testing::WithParamInterface<BadReleaseCase> {};

TEST_P(BadRelease, EndsTheRunBeforeTheTargetIsTouched) {
    ASSERT_TRUE(CopyFileW((std::wstring(TERVAST_RELEASES_DIR) + L"\\" + GetParam().Release).c_str(),
                          Published().c_str(), FALSE));
    auto target = StartTarget();
    TTool tool(Tool, Target);
    tool.Start();

    std::wstring text = tool.ErrorBox();
    const std::wstring downloaded = AppDir + L"\\" + Release;
    EXPECT_TRUE(text.starts_with(L"ダウンロードしたリリース " + ReleaseAddress())) << ToUtf8(text);
    for (const std::wstring& name : GetParam().Named)
        EXPECT_NE(text.find(name), std::wstring::npos) << ToUtf8(name) << " not in: " << ToUtf8(text);
    EXPECT_NE(text.find(L"アプリには手を付けていません"), std::wstring::npos) << ToUtf8(text);
    EXPECT_EQ(tool.Status(), L"") << "the check's text stays";
    EXPECT_FALSE(IsShown(FindWindowW(nullptr, kMessageTitle)));
    EXPECT_TRUE(target->Running());
    EXPECT_EQ(ReadBytes(Target), OldTarget);
    EXPECT_EQ(EntryBytes(TodaysBackup(), L"target.exe"), OldTarget);
    EXPECT_FALSE(IsFile(downloaded)) << "the download stays";
    EXPECT_FALSE(IsFile(Root / L"outside.txt"));
    EXPECT_TRUE(IsWindowEnabled(tool.Named(L"bbtnStart"))) << "the tool must be idle again";
    EXPECT_EQ(tool.Close(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Check, BadRelease,
    testing::Values(BadReleaseCase{"CrcMismatch", L"crc_mismatch.zip", {L"target.exe"}},
                    BadReleaseCase{"BrokenDeflateData", L"broken_deflate.zip", {L"data.bin"}},
                    BadReleaseCase{"NameOutsideTheFolder", L"outside_name.zip", {L"../outside.txt"}},
                    BadReleaseCase{"DuplicateNames", L"duplicate_names.zip", {L"target.exe", L"TARGET.EXE"}},
                    BadReleaseCase{"OverlappingEntries", L"overlapping_entries.zip", {L"payload.bin", L"target.exe"}},
                    BadReleaseCase{"WithoutTheExecutable", L"no_executable.zip", {L"target.exe が含まれていません"}},
                    BadReleaseCase{"NotAnArchive", L"not_an_archive.zip", {}},
                    // UTF-8 names without their flag: named by their bytes.
                    BadReleaseCase{"NameNotShiftJis", L"utf8_without_flag.zip",
                                   {L"E3 83 87 E3 83 BC E3 82 BF 2F E8 AA AC E6 98 8E 2E 74 78 74",
                                    L"Shift-JIS (UTF-8 フラグなし) として正しくない"}}),
    CaseName());

// Releases that archivers write and Windows unpacks as their publisher
// meant: the run completes, every file in place.
TEST_F(UpdateRun, ReleaseWrittenByTarFromItsFolderCompletes) {
    // "./", "./target.exe", "./data/", "./data/readme.txt", with data descriptors.
    ASSERT_TRUE(CopyFileW((std::wstring(TERVAST_RELEASES_DIR) + L"\\tar_from_dot.zip").c_str(), Published().c_str(),
                          FALSE));
    TWaitingRun run(*this);
    run.CloseTarget();
    ExpectCompleted(run.Tool);
    std::string notes;
    for (int i = 0; i < 200; ++i) notes += "release notes\r\n";
    EXPECT_EQ(ReadBytes(AppDir + L"\\data\\readme.txt"), notes);
}

TEST_F(UpdateRun, TildeThatNoShortNameHasCompletes) {
    const std::wstring data = Root / L"data.txt";
    WriteBytes(data, "tilde");
    Publish({{L"target.exe", fixture_exe::new_target}, {L"a~b.txt", data}, {L"lib/x~1a.dll", data}});
    TWaitingRun run(*this);
    run.CloseTarget();
    ExpectCompleted(run.Tool);
    EXPECT_EQ(ReadBytes(AppDir + L"\\a~b.txt"), "tilde");
    EXPECT_EQ(ReadBytes(AppDir + L"\\lib\\x~1a.dll"), "tilde");
}

// Unpacking into the tool's folder can never replace a target elsewhere:
// refused before the backup and the download.
TEST_F(UpdateRun, TargetOutsideTheToolsFolderIsRefusedBeforeAnythingIsTouched) {
    const std::wstring toolFolder = AppDir;
    Install(L"elsewhere", L"target.exe", fixture_exe::japanese);
    Tool = toolFolder + L"\\_Tervast64.exe";
    PublishNewTarget();
    auto target = StartTarget();
    TTool tool(Tool, Target);
    tool.Start();

    std::wstring text = tool.ErrorBox();
    EXPECT_NE(text.find(Target + L" はこのツールのフォルダ "), std::wstring::npos) << ToUtf8(text);
    EXPECT_NE(text.find(L"の外にあるため更新できません"), std::wstring::npos) << ToUtf8(text);
    EXPECT_EQ(tool.Status(), L"");
    EXPECT_TRUE(target->Running());
    EXPECT_EQ(ReadBytes(Target), OldTarget);
    EXPECT_EQ(GetFileAttributesW(BackupFolder().c_str()), INVALID_FILE_ATTRIBUTES) << "a backup was made";
    EXPECT_EQ(GetFileAttributesW((AppDir + L"\\$$$_process_bkup_").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(IsFile(toolFolder + L"\\" + Release)) << "the release was downloaded";
    for (const auto& line : ServerLog(ToUtf8(Release))) EXPECT_NE(line.at(0), "GET");
    EXPECT_TRUE(IsWindowEnabled(tool.Named(L"bbtnStart")));
    EXPECT_EQ(tool.Close(), 0u);
}

// A target below the tool's folder is found in the release under its path
// relative to that folder, compared as Windows compares file names.
TEST_F(UpdateRun, TargetInASubfolderIsReplacedUnderItsRelativePath) {
    const std::wstring toolFolder = AppDir;
    Install(L"app\\bin", L"target.exe", fixture_exe::japanese);
    Tool = toolFolder + L"\\_Tervast64.exe";
    Publish({{L"Bin/TARGET.exe", fixture_exe::new_target}});
    TTool tool(Tool, Target);
    tool.Start();
    ExpectCompleted(tool);
}

TEST_F(UpdateRun, ReadOnlyTargetEndsTheRunWithNothingChanged) {
    PublishNewTarget();
    ASSERT_TRUE(SetFileAttributesW(Target.c_str(), FILE_ATTRIBUTE_READONLY));
    TTool tool(Tool, Target);
    tool.Start();
    std::wstring text = tool.ErrorBox();
    EXPECT_NE(text.find(L"読み取り専用"), std::wstring::npos) << ToUtf8(text);
    EXPECT_FALSE(IsShown(FindWindowW(nullptr, kMessageTitle)));
    SetFileAttributesW(Target.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadBytes(Target), OldTarget);
    EXPECT_EQ(tool.Close(), 0u);
}

// Only the user gives up the wait: Escape, Alt+F4 or a close request that
// reaches the message window.
struct GiveUpCase {
    const char* Name;
    UINT Message;
    WPARAM Key;
    LPARAM Flags;
    friend void PrintTo(const GiveUpCase& c, std::ostream* out) { *out << c.Name; }
};

class GivingUp : public UpdateRun, public testing::WithParamInterface<GiveUpCase> {};

TEST_P(GivingUp, LeavesTheTargetRunning) {
    PublishNewTarget();
    TWaitingRun run(*this);
    run.Tool.Start();  // queued during the run: must not start a second one
    PostMessageW(FindTopWindow(run.Tool.Process.Id(), kMessageTitle), GetParam().Message, GetParam().Key,
                 GetParam().Flags);
    EXPECT_EQ(run.Tool.ErrorBox(), L"アプリの終了待ちを中止しました.");
    EXPECT_EQ(run.Tool.Status(), L"") << "the wait's text stays";
    EXPECT_TRUE(run.Target->Running());
    EXPECT_EQ(ReadBytes(Target), OldTarget);
    // The click was posted before this: handled, it would have disabled the
    // button and made a second backup before the tool took anything later.
    run.Tool.WaitForPostedInput();
    EXPECT_EQ(ZipNames(BackupFolder()), (std::set<std::wstring>{Today() + L"_01.zip"})) << "a second run started";
    EXPECT_TRUE(IsWindowEnabled(run.Tool.Named(L"bbtnStart")));
    EXPECT_EQ(run.Tool.Close(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Wait, GivingUp,
                         testing::Values(GiveUpCase{"Escape", WM_KEYDOWN, VK_ESCAPE, 0},
                                         GiveUpCase{"AltF4", WM_SYSKEYDOWN, VK_F4, LPARAM(1) << 29},
                                         GiveUpCase{"CloseRequest", WM_CLOSE, 0, 0}),
                         CaseName());

// The message window goes out of sight without the user giving up: hidden
// by another program, or with its owner minimised (Windows hides owned
// windows then; Wine does not, so the test hides it as Windows would). The
// wait goes on, the window comes back (with its owner), and closing the
// target completes the run.
struct HiddenCase {
    const char* Name;
    bool MinimiseOwner;
    friend void PrintTo(const HiddenCase& c, std::ostream* out) { *out << c.Name; }
};

class HiddenMessage : public UpdateRun, public testing::WithParamInterface<HiddenCase> {
protected:
    // The watch is restarted once the owner is down and before the hide.
    static void HideUnderMinimisedOwner(const TTool& tool, HWND message, TShowWatch& watch) {
        ShowWindow(tool.Main, SW_MINIMIZE);
        ASSERT_TRUE(WaitUntil([&] { return IsIconic(tool.Main) != FALSE; }));
        watch.Restart();
        ShowWindow(message, SW_HIDE);
    }
};

TEST_P(HiddenMessage, TheWaitGoesOn) {
    PublishNewTarget();
    TWaitingRun run(*this);
    HWND message = FindTopWindow(run.Tool.Process.Id(), kMessageTitle);
    ASSERT_NE(message, nullptr);
    const bool minimise = GetParam().MinimiseOwner;
    // Taken out of the window before the tool ends.
    std::optional<TShowWatch> shows(std::in_place, message);
    TShowWatch& watch = *shows;

    if (minimise) {
        ASSERT_NO_FATAL_FAILURE(HideUnderMinimisedOwner(run.Tool, message, watch));
        ShowWindow(run.Tool.Main, SW_RESTORE);
    } else {
        ShowWindow(message, SW_HIDE);
    }
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(message) != FALSE; }, 5s)) << "the message window stays hidden";
    EXPECT_TRUE(watch.Shown()) << "the watch misses a show";
    EXPECT_EQ(FindAnyMessageBox(run.Tool.Process.Id()), nullptr) << "a box ended the wait";
    EXPECT_EQ(run.Tool.Status(), kWaitStatus);
    EXPECT_TRUE(run.Target->Running());

    if (minimise) {
        // Over a minimised owner it stays hidden until the wait ends. The
        // wait ends only at an attempt to delete the target, and each attempt
        // follows a pause that has looked at the window since it was hidden:
        // a show it made is seen once the final status shows.
        ASSERT_NO_FATAL_FAILURE(HideUnderMinimisedOwner(run.Tool, message, watch));
        run.CloseTarget();
        ASSERT_TRUE(run.Tool.WaitStatus(kFinalStatus)) << ToUtf8(run.Tool.Status());
        EXPECT_FALSE(watch.Shown()) << "shown over a minimised owner";
    } else {
        run.CloseTarget();
        ASSERT_TRUE(run.Tool.WaitStatus(kFinalStatus)) << ToUtf8(run.Tool.Status());
    }
    shows.reset();
    ExpectCompleted(run.Tool);
}

INSTANTIATE_TEST_SUITE_P(Wait, HiddenMessage,
                         testing::Values(HiddenCase{"ByAnotherProgram", false}, HiddenCase{"WithMinimisedOwner", true}),
                         CaseName());

// A backup folder name that Windows cannot create ends the run at the
// backup with the target untouched; set back to a good name, the next run
// completes with one backup.
TEST_F(UpdateRun, BackupFolderWindowsCannotCreateEndsTheRunAtTheBackup) {
    PublishNewTarget();
    auto target = StartTarget();
    const std::vector<std::wstring> before = Tree(AppDir);
    TTool tool(Tool, Target);
    SetWindowTextRemote(tool.Named(L"editBkupDirName"), L"a|b");
    tool.Start();
    EXPECT_EQ(ToUtf8(tool.ErrorBox()),
              ToUtf8(L"設定のバックアップ先フォルダ名「a|b」は使えません: 「a|b」にパスに使えない文字 "
                     L"(< > : \" | ? * や制御文字) が含まれています."));
    EXPECT_EQ(tool.Status(), L"") << "the backup's text stays";
    EXPECT_EQ(ToUtf8(Tree(AppDir)), ToUtf8(before)) << "something of the backup was left";
    for (const auto& line : ServerLog(ToUtf8(Release))) EXPECT_NE(line.at(0), "GET");
    EXPECT_TRUE(target->Running());
    EXPECT_EQ(ReadBytes(Target), OldTarget);

    SetWindowTextRemote(tool.Named(L"editBkupDirName"), L"korvane_bkup");
    tool.Start();
    MessageLines(tool);
    PostClose(FindTopWindow(target->Id(), kOldTitle));
    ExpectCompleted(tool);
    EXPECT_EQ(ZipNames(BackupFolder()), (std::set<std::wstring>{Today() + L"_01.zip"}));
}

// What an earlier run left (a crash, a user's copy, an archive that never
// reached the backup folder) stops the next run at its backup: nothing is
// made or downloaded, the target runs on, and what was left stays as it was.
struct LeftoverCase {
    const char* Name;
    const wchar_t* Left;     // below the target's folder
    const wchar_t* Refusal;  // "%s" stands for the target's folder
    friend void PrintTo(const LeftoverCase& c, std::ostream* out) { *out << c.Name; }
};

class Leftover : public UpdateRun, public testing::WithParamInterface<LeftoverCase> {};

TEST_P(Leftover, StopsTheRunAtTheBackup) {
    const LeftoverCase& c = GetParam();
    PublishNewTarget();
    const std::wstring left = AppDir + L"\\" + c.Left;
    CreateDirectoryW(left.substr(0, left.find_last_of(L'\\')).c_str(), nullptr);
    WriteBytes(left, ReadBytes(Published()));
    auto target = StartTarget();
    TTool tool(Tool, Target);
    tool.Start();
    EXPECT_EQ(ToUtf8(tool.ErrorBox()), ToUtf8(FormatText(c.Refusal, {AppDir}) + L"."));
    EXPECT_EQ(tool.Status(), L"") << "the backup's text stays";
    EXPECT_EQ(ReadBytes(left), ReadBytes(Published()));
    EXPECT_FALSE(IsFolder(BackupFolder())) << "a backup was made";
    EXPECT_FALSE(IsFile(AppDir + L"\\" + Release)) << "nothing may be downloaded";
    for (const auto& line : ServerLog(ToUtf8(Release))) EXPECT_NE(line.at(0), "GET");
    EXPECT_TRUE(target->Running());
    EXPECT_EQ(ReadBytes(Target), OldTarget);
    EXPECT_EQ(tool.Close(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Backup, Leftover,
    testing::Values(
        LeftoverCase{"CopyOfTheTarget", L"$$$_process_bkup_\\target.exe",
                     L"前の実行が残したバックアップのコピー用フォルダ %s\\$$$_process_bkup_ が空ではありません。"
                     L"確かめて中身を移すか削除してください"},
        LeftoverCase{"OtherFileInTheCopyFolder", L"$$$_process_bkup_\\notes.txt",
                     L"前の実行が残したバックアップのコピー用フォルダ %s\\$$$_process_bkup_ が空ではありません。"
                     L"確かめて中身を移すか削除してください"},
        LeftoverCase{"TemporaryArchive", L"$$$_create.zip",
                     L"前の実行が残したバックアップの一時ファイル %s\\$$$_create.zip があります"
                     L"（前のバックアップかもしれません）。確かめて移すか削除してください"}),
    CaseName());

TEST_F(UpdateRun, ServerWithoutTheFileEndsQuietlyAfterTheBackup) {
    PublishNewTarget();
    auto target = StartTarget();
    TTool tool(Tool, Target);
    DeleteFileW(Published().c_str());  // gone after the details were shown
    tool.Start();
    HWND box = WaitForMessageBox(tool.Process, L"情報", 30s);
    EXPECT_EQ(MessageBoxText(box), L"指定したページまたはファイルが見つかりませんでした．");
    CloseBox(box);
    ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(tool.Named(L"bbtnStart")) != FALSE; }));
    EXPECT_EQ(tool.Status(), L"");
    EXPECT_EQ(FindWindowW(nullptr, kMessageTitle) && IsWindowVisible(FindWindowW(nullptr, kMessageTitle)), false);
    EXPECT_TRUE(target->Running());
    EXPECT_EQ(ReadBytes(Target), OldTarget);
    EXPECT_EQ(ZipNames(BackupFolder()), (std::set<std::wstring>{Today() + L"_01.zip"}));
    EXPECT_EQ(tool.Close(), 0u);
}

// The body stops at half its length; the server would give the rest as a
// byte range, but nothing is asked for again.
TEST_F(UpdateRun, BodyCutOffEndsTheRunWithTheTargetUntouched) {
    Route = L"staticcut";
    Install(L"cut", L"target.exe", fixture_exe::japanese);
    PublishNewTarget();
    auto target = StartTarget();
    TTool tool(Tool, Target);
    tool.Start();
    std::wstring text = tool.ErrorBox();
    EXPECT_TRUE(text.starts_with(L"本文が途中で切れました")) << ToUtf8(text);
    EXPECT_FALSE(IsShown(FindWindowW(nullptr, kMessageTitle)));
    EXPECT_TRUE(target->Running());
    EXPECT_EQ(ReadBytes(Target), OldTarget);
    EXPECT_EQ(tool.Status(), L"") << "the remaining bytes stay";
    EXPECT_FALSE(IsFile(AppDir + L"\\" + Release)) << "the part that arrived stays";
    EXPECT_EQ(ZipNames(BackupFolder()), (std::set<std::wstring>{Today() + L"_01.zip"}));
    int gets = 0;
    for (const auto& line : ServerLog(ToUtf8(Release))) gets += line[0] == "GET";
    EXPECT_EQ(gets, 1);
    EXPECT_EQ(tool.Close(), 0u);
}

// A redirect off https, on the HEAD (refused at start-up too) or on the GET
// alone: the run ends like a failed download, the release never fetched.
struct PlainRedirectCase {
    const char* Name;
    const wchar_t* Route;
    bool RefusedAtStartUp;
    friend void PrintTo(const PlainRedirectCase& c, std::ostream* out) { *out << c.Name; }
};

class PlainRedirect : public UpdateRun, public testing::WithParamInterface<PlainRedirectCase> {};

TEST_P(PlainRedirect, EndsTheRunWithTheTargetUntouched) {
    Route = GetParam().Route;
    Install(L"plain", L"target.exe", fixture_exe::japanese);
    Publish({{TargetFileName(), fixture_exe::new_target}, {L"unpacked.txt", fixture_exe::no_version}});
    auto target = StartTarget();
    const std::wstring refused = L"https でないアドレスへの転送は拒否しました: http://localhost:" +
                                 std::to_wstring(ServerPort("http")) + L"/static/" + Release + L".";

    TProcess tool(Tool, Quoted(Target));
    if (GetParam().RefusedAtStartUp) {
        HWND box = WaitForMessageBox(tool, kErrorCaption);
        EXPECT_EQ(MessageBoxText(box), refused);
        CloseBox(box);
    }
    HWND main = WaitForWindow(tool, kMainTitle);
    EXPECT_EQ(WindowText(Control(main, L"Memo1")).find(L"http:"), std::wstring::npos);
    PostMessageW(Control(main, L"bbtnStart"), BM_CLICK, 0, 0);
    HWND box = WaitForMessageBox(tool, kErrorCaption, 30s);
    EXPECT_EQ(MessageBoxText(box), refused);
    EXPECT_FALSE(IsShown(FindWindowW(nullptr, kMessageTitle)));
    CloseBox(box);

    EXPECT_TRUE(target->Running());
    EXPECT_EQ(ReadBytes(Target), OldTarget);
    EXPECT_FALSE(IsFile(AppDir + L"\\unpacked.txt"));
    EXPECT_FALSE(IsFile(AppDir + L"\\" + Release)) << "the file made for the GET stays";
    EXPECT_EQ(ZipNames(BackupFolder()), (std::set<std::wstring>{Today() + L"_01.zip"}));
    for (const auto& line : ServerLog(ToUtf8(Release))) EXPECT_EQ(line[5], "https") << line[0] << " " << line[1];
    PostClose(main);
    EXPECT_EQ(tool.WaitExit(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Https, PlainRedirect,
                         testing::Values(PlainRedirectCase{"OnTheHead", L"plain/302/static", true},
                                         PlainRedirectCase{"OnTheGetOnly", L"plainget/302/static", false}),
                         CaseName());

// ------------------------------------------------------------ hosting

// Releases as publishers host them, each fetched by its whole final address
// (the server refuses one without its query) and saved under a name that
// Windows accepts: the run completes, and leaves in the tool's folder the
// tool, the target, the settings, the backup folder and the release's files,
// nothing else.
struct HostingCase {
    const char* Name;
    const wchar_t* Address;  // below the server; {release} stands for the archive's name, {hex} for its bytes in hex
    friend void PrintTo(const HostingCase& c, std::ostream* out) { *out << c.Name; }
};

class Hosting : public UpdateRun, public testing::WithParamInterface<HostingCase> {};

TEST_P(Hosting, ReleaseIsInstalledFromItsAddress) {
    std::wstring hex;
    for (unsigned char b : ToUtf8(Release)) {
        wchar_t digits[3];
        swprintf(digits, 3, L"%02x", b);
        hex += digits;
    }
    SetReleaseAddress(ReplaceAll(ReplaceAll(GetParam().Address, L"{release}", Release), L"{hex}", hex));
    const std::wstring readme = Root / L"readme.txt";
    WriteBytes(readme, "read me");
    Publish({{TargetFileName(), fixture_exe::new_target}, {L"docs/readme.txt", readme}});
    auto target = StartTarget();

    TTool tool(Tool, Target);
    tool.Start();
    MessageLines(tool);
    PostClose(FindTopWindow(target->Id(), kOldTitle));
    ExpectCompleted(tool);
    EXPECT_EQ(ReadBytes(AppDir + L"\\docs\\readme.txt"), "read me");
    EXPECT_EQ(ToUtf8(Tree(AppDir)),
              ToUtf8(std::vector<std::wstring>{L"_Tervast.ini", L"_Tervast64.exe", L"docs", L"docs\\readme.txt",
                                               L"korvane_bkup", L"korvane_bkup\\" + Today() + L"_01.zip",
                                               L"target.exe"}));
}

INSTANTIATE_TEST_SUITE_P(
    Release, Hosting,
    testing::Values(
        // A release page's link, answered by a 302 to a signed storage address
        // whose path ends in an ID.
        HostingCase{"SignedRedirect", L"/release/{release}"},
        HostingCase{"TokenInTheQuery", L"/tokened/{release}?token={hex}&expires=1700000000"},
        HostingCase{"DownloadScript", L"/dl?file={release}"}),
    CaseName());

// ------------------------------------------------------------ generations

struct GenerationCase {
    const char* Name;
    bool Enabled;
    const wchar_t* Count;  // text of the count field at the click
    std::vector<std::wstring> Expected;  // "{today}" stands for this run's stamp
    friend void PrintTo(const GenerationCase& c, std::ostream* out) { *out << c.Name; }
};

class Generations : public UpdateRun, public testing::WithParamInterface<GenerationCase> {};

TEST_P(Generations, PrunesAndRenumbersAsTheCountSays) {
    const GenerationCase& c = GetParam();
    PublishNewTarget();
    CreateDirectoryW(BackupFolder().c_str(), nullptr);
    for (const wchar_t* old : {L"240101_01.zip", L"240101_03.zip", L"240102_01.zip", L"240103_02.zip"})
        WriteBytes(BackupFolder() + L"\\" + old, "old");

    TTool tool(Tool, Target);
    HWND check = tool.Named(L"ckSedaiFunction");
    if (!c.Enabled) PostMessageW(check, BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return IsChecked(check) == c.Enabled; }));
    SetWindowTextRemote(tool.Named(L"editSedaiFunctionCount"), c.Count);
    tool.Start();
    ASSERT_TRUE(tool.WaitStatus(kFinalStatus)) << ToUtf8(tool.Status());
    EXPECT_EQ(tool.Process.WaitExit(15s), 0u);

    std::set<std::wstring> expected;
    for (std::wstring name : c.Expected) {
        if (name.starts_with(L"{today}")) name = Today() + name.substr(7);
        expected.insert(name);
    }
    EXPECT_EQ(ZipNames(BackupFolder()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Count, Generations,
    testing::Values(
        GenerationCase{"Off", false, L"1",
                       {L"240101_01.zip", L"240101_03.zip", L"240102_01.zip", L"240103_02.zip", L"{today}_01.zip"}},
        GenerationCase{"EmptyCountKeepsThree", true, L"", {L"240102_01.zip", L"240103_01.zip", L"{today}_01.zip"}},
        GenerationCase{"LettersKeepThree", true, L"abc", {L"240102_01.zip", L"240103_01.zip", L"{today}_01.zip"}},
        GenerationCase{"HexCount", true, L"$2", {L"240103_01.zip", L"{today}_01.zip"}},
        GenerationCase{"ZeroDeletesAll", true, L"0", {}}),
    CaseName());

// Pruning counts backups only, wherever the backup folder is: the
// application's archives in its own folder and a user's beside it are left
// as they are, byte for byte, and the backups are the newest N.
struct PruningCase {
    const char* Name;
    const wchar_t* FolderName;  // the setting
    const wchar_t* Folder;      // where it is, relative to the tool's folder
    std::vector<std::wstring> Others;
    const wchar_t* Count;
    std::vector<std::wstring> Kept;  // "{today}" stands for this run's stamp
    friend void PrintTo(const PruningCase& c, std::ostream* out) { *out << c.Name; }
};

class Pruning : public UpdateRun, public testing::WithParamInterface<PruningCase> {};

TEST_P(Pruning, LeavesEveryOtherArchiveAsItIs) {
    const PruningCase& c = GetParam();
    const std::wstring folder = AppDir + L"\\" + c.Folder;
    CreateDirectoryW(folder.c_str(), nullptr);
    for (const wchar_t* old : {L"240101_01.zip", L"240101_03.zip", L"240102_01.zip", L"240103_02.zip"})
        WriteBytes(folder + L"\\" + old, "old backup");
    for (const std::wstring& name : c.Others) WriteBytes(folder + L"\\" + name, "not a backup: " + ToUtf8(name));
    WriteBytes(AppDir + L"\\_Tervast.ini",
               Utf16FileBytes(L"[作業環境]\r\n世代管理機能を有効にする=1\r\nバックアップ先フォルダ名=" +
                              std::wstring(c.FolderName) + L"\r\n世代管理機能カウント数=" + c.Count + L"\r\n"));
    PublishNewTarget();

    TTool tool(Tool, Target);
    tool.Start();
    ExpectCompleted(tool);

    // The day the run began, or the next when it crossed midnight.
    const std::wstring day = IsFile(folder + L"\\" + DayAtStart + L"_01.zip") ? DayAtStart : DayStamp();
    std::set<std::wstring> expected;
    for (std::wstring name : c.Kept) expected.insert(ReplaceAll(name, L"{today}", day));
    for (const std::wstring& name : c.Others) {
        EXPECT_EQ(ReadBytes(folder + L"\\" + name), "not a backup: " + ToUtf8(name));
        expected.insert(name);
    }
    const std::set<std::wstring> names = ZipNames(folder);
    EXPECT_EQ(ToUtf8(std::vector<std::wstring>(names.begin(), names.end())),
              ToUtf8(std::vector<std::wstring>(expected.begin(), expected.end())));
    EXPECT_EQ(EntryBytes(folder + L"\\" + day + L"_01.zip", L"target.exe"), OldTarget);
}

INSTANTIATE_TEST_SUITE_P(
    Backups, Pruning,
    testing::Values(
        PruningCase{"InTheTargetsFolder", L".", L".", {L"plugins.zip", L"help_en.zip", L"data.zip"}, L"3",
                    {L"240102_01.zip", L"240103_01.zip", L"{today}_01.zip"}},
        PruningCase{"BesideTheTargetsFolder", L"..", L"..", {L"photos.zip", L"2019_trip.zip"}, L"2",
                    {L"240103_01.zip", L"{today}_01.zip"}},
        PruningCase{"WithAnotherArchive", L"korvane_bkup", L"korvane_bkup", {L"notes.zip"}, L"3",
                    {L"240102_01.zip", L"240103_01.zip", L"{today}_01.zip"}}),
    CaseName());

}  // namespace

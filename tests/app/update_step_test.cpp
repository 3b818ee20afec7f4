// The step that replaces the target, and above all its way back, against a
// fake of the run's screen and of the start of the target: real archives in
// temporary folders, no window and no process started.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Backup.h"
#include "CaseNames.h"
#include "CodePage.h"
#include "Exceptions.h"
#include "Files.h"
#include "FixturePaths.h"
#include "Handles.h"
#include "HeldRelease.h"
#include "TempFolder.h"
#include "Texts.h"
#include "UpdateStep.h"
#include "ZipFiles.h"
#include "ZipSJIS.h"

namespace {

const std::wstring kUnzipStatus = L"最新モジュールを解凍しています...";
const std::wstring kShown = L"モジュールを更新します|テスト用アプリ|を終了してください";

// Writes down what the step shows, in order: "show l1|l2|l3", "hide",
// "status text"; a pause runs OnPause (none: the wait goes on).
class TFakeScreen final : public TRunScreen {
public:
    void SetStatus(const std::wstring& Text) override { Log.push_back(L"status " + Text); }
    void ShowWaitMessage(const std::wstring& Line1, const std::wstring& Line2, const std::wstring& Line3) override {
        Log.push_back(L"show " + Line1 + L"|" + Line2 + L"|" + Line3);
    }
    void HideWaitMessage() override { Log.push_back(L"hide"); }
    bool Pause(unsigned) override {
        ++Pauses;
        return OnPause ? OnPause() : true;
    }

    std::vector<std::string> Utf8Log() const { return ToUtf8(Log); }

    std::vector<std::wstring> Log;
    std::function<bool()> OnPause;
    int Pauses = 0;
};

void WriteArchive(const std::wstring& fileName, const std::vector<std::pair<std::wstring, std::string>>& entries) {
    TZipFile zip;
    zip.Open(fileName, zmWrite);
    for (const auto& [name, content] : entries) zip.Add(TBytes(content.begin(), content.end()), name);
    zip.Close();
}

// Holds a file open as a running program holds its executable: it can be
// read, but neither replaced nor deleted.
TKernelHandle Lock(const std::wstring& fileName) {
    return TKernelHandle(
        CreateFileW(fileName.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
}

// An installed target (a program with a Japanese description) beside an
// older data file, this run's real backup of it, and a release that writes
// a new target and new data.
class UpdateStep : public testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(CreateDirectoryW(Folder.c_str(), nullptr));
        ASSERT_TRUE(CopyFileW(fixture_exe::japanese, Target.c_str(), TRUE));
        OldTarget = ReadBytes(Target);
        WriteBytes(Data, "old data");
        Replacement.BackupArchive = BackupCurrentVersion(Target, L"bk");
        WriteArchive(Archive, {{L"target.exe", "new program"}, {L"data.bin", "new data"}});
    }

    // The step's error, empty when it completed.
    std::wstring Run() {
        try {
            THeldRelease release(std::make_unique<TFileStream>(Archive, TFileMode::fmOpenRead),
                                 L"https://localhost/r/release.zip");
            WaitForExitAndExtract(Replacement, release, Screen, [this](const std::wstring& executable) {
                Started.push_back(executable);
                if (StartFailures > 0) {
                    --StartFailures;
                    throw Exception(L"起動できませんでした");
                }
            });
        } catch (const Exception& error) {
            return error.Message();
        }
        return {};
    }

    // The error's lines after the first, which is the error that ended the
    // replacement.
    static std::string WayBack(const std::wstring& message) { return ToUtf8(message.substr(message.find(L'\n'))); }
    std::wstring Restored() const {
        return L"\n元のモジュールをバックアップ " + Replacement.BackupArchive + L" から復元しました";
    }
    std::wstring RestoredStarted() const { return L"\n復元した " + Target + L" を起動しました"; }

    TTempFolder Temp;
    const std::wstring Folder = Temp / L"app";
    const std::wstring Target = Folder + L"\\target.exe";
    const std::wstring Data = Folder + L"\\data.bin";
    const std::wstring Archive = Folder + L"\\release.zip";  // the downloaded release
    std::string OldTarget;
    TReplacement Replacement{.Target = Target,
                             .Folder = Folder,
                             .BackupArchive = {},
                             .OtherFiles = {L"data.bin"}};
    TFakeScreen Screen;
    std::vector<std::wstring> Started;
    int StartFailures = 0;
    TKernelHandle Held;  // a file held open; let go before the folder goes
    TUnpackPlan Checked;  // the plan of the check's walk of the release, when a case makes one
};

// Refused whole before anything is written: the target stays deleted.
std::wstring PublishRefusedRelease(UpdateStep& step) {
    WriteArchive(step.Archive, {{L"target.exe", "new program"}, {L"../outside.txt", "x"}});
    return L"展開先フォルダの外を指すエントリ名は展開できません: ../outside.txt";
}

// The new executable is in place when the data file cannot be replaced.
std::wstring LockDataFile(UpdateStep& step) {
    step.Held = Lock(step.Data);
    return step.Data;
}


TEST_F(UpdateStep, CompletedReplacementStartsTheNewTarget) {
    EXPECT_EQ(ToUtf8(Run()), "");
    EXPECT_EQ(Screen.Utf8Log(),
              ToUtf8(std::vector<std::wstring>{L"show " + kShown, L"hide", L"status " + kUnzipStatus}));
    EXPECT_EQ(ReadBytes(Target), "new program");
    EXPECT_EQ(ReadBytes(Data), "new data");
    EXPECT_FALSE(IsFile(Archive)) << "the release is deleted once unpacked";
    EXPECT_EQ(Started, std::vector<std::wstring>{Target});
    EXPECT_EQ(Screen.Pauses, 0) << "a target that is not running is replaced at once";
}

// The check's plan handed on: a folder it found, which another program
// removes before the unpacking, is made again by the file that misses it.
TEST_F(UpdateStep, FolderGoneSinceTheCheckIsMadeAgain) {
    const std::wstring plugins = Folder + L"\\plugins";
    WriteArchive(Archive, {{L"target.exe", "new program"}, {L"data.bin", "new data"}, {L"plugins/a.dll", "new"}});
    ASSERT_TRUE(CreateDirectoryW(plugins.c_str(), nullptr));
    TZipOutputs outputs = VerifyZipFile(Archive, Folder);
    outputs.Walk({}, Folder, StandingAt);
    Checked = outputs.TakePlan();
    Replacement.Checked = &Checked;
    ASSERT_TRUE(RemoveDirectoryW(plugins.c_str()));
    EXPECT_EQ(ToUtf8(Run()), "");
    EXPECT_EQ(ReadBytes(plugins + L"\\a.dll"), "new");
    EXPECT_EQ(ReadBytes(Data), "new data");
}

// An unpacking that fails after the wait: the old executable is written
// back from the backup and started; the download goes with its hold.
struct UnpackFailureCase {
    const char* Name;
    // Breaks the unpacking; returns what the first line of the error names.
    std::wstring (*Break)(UpdateStep& step);
};
void PrintTo(const UnpackFailureCase& c, std::ostream* os) { *os << c.Name; }

class UnpackFailure : public UpdateStep, public testing::WithParamInterface<UnpackFailureCase> {};

TEST_P(UnpackFailure, RestoresAndStartsTheOldTarget) {
    const std::wstring named = GetParam().Break(*this);
    const std::wstring message = Run();
    Held.Reset();
    ASSERT_NE(message.find(L'\n'), std::wstring::npos) << ToUtf8(message);
    EXPECT_NE(message.substr(0, message.find(L'\n')).find(named), std::wstring::npos) << ToUtf8(message);
    // Nothing said of other files: the unpacking left them as they were,
    // or its own error names those already new.
    EXPECT_EQ(WayBack(message), ToUtf8(Restored() + RestoredStarted()));
    EXPECT_EQ(ReadBytes(Target), OldTarget);
    EXPECT_EQ(Started, std::vector<std::wstring>{Target}) << "the restored target is started once";
    EXPECT_FALSE(IsFile(Archive)) << "the download outlives its hold";
    EXPECT_EQ(Screen.Utf8Log(),
              ToUtf8(std::vector<std::wstring>{L"show " + kShown, L"hide", L"status " + kUnzipStatus}));
}

INSTANTIATE_TEST_SUITE_P(WayBack, UnpackFailure,
                         testing::Values(UnpackFailureCase{"RefusedArchive", &PublishRefusedRelease},
                                         UnpackFailureCase{"LockedFile", &LockDataFile}),
                         CaseName());

// A release whose executable cannot start: the old one comes back and is
// started; the error says which files stay new and whether that start
// worked.
struct StartFailureCase {
    const char* Name;
    int Failures;
    const wchar_t* Last;  // the last line of the error
};
void PrintTo(const StartFailureCase& c, std::ostream* os) { *os << c.Name; }

class StartFailure : public UpdateStep, public testing::WithParamInterface<StartFailureCase> {};

TEST_P(StartFailure, RestoresAndTriesTheOldTarget) {
    StartFailures = GetParam().Failures;
    const std::wstring message = Run();
    EXPECT_EQ(ToUtf8(message), ToUtf8(L"起動できませんでした\nリリースの新しい " + Target + L" は起動できません" +
                                      Restored() + L"\n次のファイルは新しい版のままです: data.bin\n" +
                                      FormatText(GetParam().Last, {Target})));
    EXPECT_EQ(ReadBytes(Target), OldTarget);
    EXPECT_EQ(ReadBytes(Data), "new data");
    EXPECT_EQ(Started, (std::vector<std::wstring>{Target, Target})) << "the new target, then the restored one";
    EXPECT_FALSE(IsFile(Archive)) << "the release was unpacked whole";
}

INSTANTIATE_TEST_SUITE_P(
    WayBack, StartFailure,
    testing::Values(StartFailureCase{"RestoredTargetStarts", 1, L"復元した %s を起動しました"},
                    StartFailureCase{"RestoredTargetCannotStartEither", 2,
                                     L"復元した %s も起動できませんでした: 起動できませんでした"}),
    CaseName());

TEST_F(UpdateStep, WithoutABackupNothingIsRestored) {
    Replacement.BackupArchive.clear();
    PublishRefusedRelease(*this);
    EXPECT_EQ(ToUtf8(Run()), ToUtf8(L"展開先フォルダの外を指すエントリ名は展開できません: ../outside.txt"));
    EXPECT_FALSE(IsFile(Target));
    EXPECT_TRUE(Started.empty());
}

TEST_F(UpdateStep, UnreadableBackupIsNamedAndNothingIsStarted) {
    WriteBytes(Replacement.BackupArchive, "no archive");
    StartFailures = 1;
    const std::wstring message = Run();
    const std::wstring expected = L"\nバックアップ " + Replacement.BackupArchive + L" から元のモジュールを復元できませんでした: ";
    EXPECT_TRUE(message.starts_with(L"起動できませんでした\nリリースの新しい " + Target + L" は起動できません" + expected))
        << ToUtf8(message);
    EXPECT_GT(message.size(), message.find(expected) + expected.size()) << "the reason is given";
    EXPECT_EQ(ReadBytes(Target), "new program");
    EXPECT_EQ(Started, std::vector<std::wstring>{Target}) << "only the new target was tried";
}

// The target still runs (its executable is held open): the step pauses
// between attempts, and the message goes away on every way out of the wait.
TEST_F(UpdateStep, GivingUpTheWaitLeavesEverythingAsItWas) {
    Held = Lock(Target);
    ASSERT_TRUE(Held);
    Screen.OnPause = [] { return false; };
    EXPECT_EQ(ToUtf8(Run()), ToUtf8(L"アプリの終了待ちを中止しました"));
    Held.Reset();
    EXPECT_EQ(Screen.Pauses, 1);
    EXPECT_EQ(Screen.Utf8Log(), ToUtf8(std::vector<std::wstring>{L"show " + kShown, L"hide"}));
    EXPECT_EQ(ReadBytes(Target), OldTarget);
    EXPECT_FALSE(IsFile(Archive)) << "the download outlives its hold";
    EXPECT_TRUE(Started.empty());
}

// From before the wait to the end of the unpacking no one else can touch
// the release that was checked: it can be neither read nor written,
// replaced, renamed or deleted (held unshared, as the download hands it on).
TEST_F(UpdateStep, ReleaseCannotBeChangedWhileItIsHeld) {
    Held = Lock(Target);
    ASSERT_TRUE(Held);
    const std::wstring other = Temp / L"other.zip";
    WriteArchive(other, {{L"target.exe", "other program"}});
    Screen.OnPause = [&] {
        EXPECT_FALSE(MoveFileExW(other.c_str(), Archive.c_str(), MOVEFILE_REPLACE_EXISTING)) << "replaced";
        EXPECT_FALSE(MoveFileW(Archive.c_str(), (Temp / L"moved.zip").c_str())) << "renamed";
        EXPECT_FALSE(DeleteFileW(Archive.c_str())) << "deleted";
        TKernelHandle writer(CreateFileW(Archive.c_str(), GENERIC_WRITE,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
        EXPECT_FALSE(writer) << "opened for writing";
        TKernelHandle reader(
            CreateFileW(Archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_FALSE(reader) << "opened for reading";
        Held.Reset();
        return true;
    };
    EXPECT_EQ(ToUtf8(Run()), "");
    EXPECT_EQ(ReadBytes(Target), "new program");
    EXPECT_FALSE(IsFile(Archive)) << "let go and deleted once unpacked";
}

TEST_F(UpdateStep, WaitEndsWhenTheTargetLetsGo) {
    Held = Lock(Target);
    ASSERT_TRUE(Held);
    Screen.OnPause = [this] {
        Held.Reset();
        return true;
    };
    EXPECT_EQ(ToUtf8(Run()), "");
    EXPECT_EQ(Screen.Pauses, 1);
    EXPECT_EQ(Screen.Utf8Log(),
              ToUtf8(std::vector<std::wstring>{L"show " + kShown, L"hide", L"status " + kUnzipStatus}));
    EXPECT_EQ(ReadBytes(Target), "new program");
}

}  // namespace

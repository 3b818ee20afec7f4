// Whole update runs of the real tool under Wine, shared by the test programs
// that drive them: a fixture program installed as the target (running or
// not), the tool beside it, the release archive served by the local HTTPS
// test server, the start button pressed from the test.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Driver.h"
#include "FixturePaths.h"
#include "TempFolder.h"
#include "VersionResource.h"
#include "kvlib.h"

inline constexpr const wchar_t* kMainTitle = L"自動バージョンアップ";
inline constexpr const wchar_t* kMessageTitle = L"メッセージ";
inline constexpr const wchar_t* kErrorCaption = L"_tervast64";  // the application's title
inline const std::wstring kFinalStatus = L"処理完了!!.....アプリを再起動します.....";
inline const std::wstring kWaitStatus = L"アプリの終了を待っています...";
inline const std::wstring kNewTitle = fixture_title::new_target;
inline const std::wstring kOldTitle = fixture_title::japanese;

// Today's local date as the backups name it: "yymmdd".
std::wstring DayStamp();
// A version string without the U+0000 that may end it.
std::wstring VersionOf(const std::wstring& file, TVersionInfoKey key);
// The names of the folder's "*.zip" files.
std::set<std::wstring> ZipNames(const std::wstring& folder);
// The data of one entry of an archive.
std::string EntryBytes(const std::wstring& archive, const std::wstring& name);
// Closes every top-level window of that title and waits until they are gone.
void CloseAll(const std::wstring& title);
// The settings file as a user left it: UTF-16 with a byte-order mark.
std::string SettingsFile(const std::wstring& count);

// The tool started on a target, its main window found.
class TTool {
public:
    TTool(const std::wstring& exe, const std::wstring& target);

    HWND Named(const std::wstring& name) const { return Control(Main, name); }
    std::wstring Status() const { return StatusBarText(Named(L"StatusBar1")); }
    void Start() const { PostMessageW(Named(L"bbtnStart"), BM_CLICK, 0, 0); }
    bool WaitStatus(const std::wstring& text, std::chrono::milliseconds timeout = 30s) const;
    // The error box of a run that ended early: its text; OK pressed and the
    // box gone.
    std::wstring ErrorBox() const;
    // Returns once the tool has taken every input posted to it so far.
    void WaitForPostedInput() const { WaitForPostedMessages(Named(L"editAutoupdateFileURL")); }
    // Closes the main window of an idle tool: exit code.
    DWORD Close();

    TProcess Process;
    HWND Main;
};

class UpdateRun : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The tool and a copy of the fixture as the target in one folder below
    // the root; the target's release address points at a unique name on the
    // test server.
    void Install(const std::wstring& subfolder, const std::wstring& targetName, const wchar_t* fixture,
                 TVersionStrings strings = {});

    // Points the target's release address at this path (with its query)
    // below the test server.
    void SetReleaseAddress(const std::wstring& pathAndQuery);

    std::wstring Published() const;
    // Where the tool downloads the release from: what names it in errors.
    std::wstring ReleaseAddress() const;
    // The release archive on the server, holding these files under these names.
    void Publish(const std::vector<std::pair<std::wstring, std::wstring>>& entries);
    void PublishNewTarget();
    std::wstring TargetFileName() const;

    std::unique_ptr<TProcess> StartTarget();

    // The message window while the tool waits: its three lines.
    std::vector<std::wstring> MessageLines(const TTool& tool) const;

    // A run that completes: the final status, the tool's own end, the new
    // target in place and started.
    void ExpectCompleted(TTool& tool) const;

    // The tool started on the running target, its run waiting in the
    // message window for the target to close.
    struct TWaitingRun {
        explicit TWaitingRun(UpdateRun& test);
        void CloseTarget() const;
        std::unique_ptr<TProcess> Target;
        TTool Tool;
    };

    std::wstring BackupFolder() const { return AppDir + L"\\korvane_bkup"; }
    // The date stamp of this test's backups: the day the test began, or the
    // next one when a run crossed midnight; the backup folder tells which.
    std::wstring Today() const;
    std::wstring TodaysBackup() const { return BackupFolder() + L"\\" + Today() + L"_01.zip"; }

    // The folder that the installs go below; a test may point it elsewhere
    // before its first Install.
    virtual std::wstring InstallRoot() const { return Root.Path(); }

    TTempFolder Root;
    std::wstring Route = L"static";
    std::wstring Scheme = L"http";  // as the release address spells it
    std::wstring AppDir, Tool, Target, Release;
    std::string OldTarget;
    std::wstring DayAtStart;
};

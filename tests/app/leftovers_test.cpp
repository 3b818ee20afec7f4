// What whole runs of the real tool leave in its folder under Wine: a run
// that ends early (the check refusing the release, the unpacking failing,
// the user giving up the wait) and then one that completes leave the tool,
// the target, the release's files, the settings and the backups, and
// nothing else: no download, under the address's name or the tool's own.
#include <windows.h>

#include <set>
#include <string>

#include "Files.h"
#include "Handles.h"
#include "Texts.h"
#include "http_test_support.h"
#include "update_run_support.h"

namespace {

class Leftovers : public UpdateRun {
protected:
    // The mended release: the new target and a file of its own beside it.
    void PublishRelease() {
        WriteBytes(Root / L"notes.txt", "release notes");
        Publish({{L"target.exe", fixture_exe::new_target}, {L"docs/notes.txt", Root / L"notes.txt"}});
    }

    // The second run on the same tool, with the target running: the wait,
    // the target closed, the run completed.
    void SecondRunCompletes(TTool& tool) {
        ASSERT_TRUE(WaitUntil([&] { return IsWindowEnabled(tool.Named(L"bbtnStart")) != FALSE; }))
            << "the tool is not idle after the first run";
        tool.Start();
        MessageLines(tool);
        PostClose(FindWindowW(nullptr, kOldTitle.c_str()));
        ExpectCompleted(tool);
    }

    // Everything below the tool's folder once both runs are over.
    void ExpectOnlyWhatBelongsThere() const {
        std::set<std::string> found;
        for (const std::wstring& path : Tree(AppDir)) found.insert(ToUtf8(path));
        const std::set<std::string> expected{"_Tervast.ini",
                                             "_Tervast64.exe",
                                             "docs",
                                             "docs\\notes.txt",
                                             "korvane_bkup",
                                             ToUtf8(L"korvane_bkup\\" + Today() + L"_01.zip"),
                                             ToUtf8(L"korvane_bkup\\" + Today() + L"_02.zip"),
                                             "target.exe"};
        EXPECT_EQ(found, expected);
        EXPECT_EQ(ReadBytes(AppDir + L"\\docs\\notes.txt"), "release notes");
    }
};

TEST_F(Leftovers, ReleaseRefusedByTheCheckThenAMendedOne) {
    WriteBytes(Root / L"notes.txt", "release notes");
    Publish({{L"docs/notes.txt", Root / L"notes.txt"}});
    auto target = StartTarget();
    TTool tool(Tool, Target);
    tool.Start();
    const std::wstring text = tool.ErrorBox();
    EXPECT_NE(text.find(L"target.exe が含まれていません"), std::wstring::npos) << ToUtf8(text);
    EXPECT_TRUE(target->Running());

    PublishRelease();
    SecondRunCompletes(tool);
    ExpectOnlyWhatBelongsThere();
}

// A file of the release held open without sharing: the unpacking fails and
// the old target is written back and started again; the file let go, the
// next run completes.
TEST_F(Leftovers, FailedUnpackingThenASecondRun) {
    PublishRelease();
    ASSERT_TRUE(CreateDirectoryW((AppDir + L"\\docs").c_str(), nullptr));
    const std::wstring notes = AppDir + L"\\docs\\notes.txt";
    WriteBytes(notes, "old notes");
    TKernelHandle held(CreateFileW(notes.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    TWaitingRun run(*this);
    run.CloseTarget();
    const std::wstring text = run.Tool.ErrorBox();
    EXPECT_NE(text.find(L"元のモジュールをバックアップ " + TodaysBackup() + L" から復元しました"), std::wstring::npos)
        << ToUtf8(text);
    held = TKernelHandle();
    ASSERT_TRUE(WaitUntil([] { return FindWindowW(nullptr, kOldTitle.c_str()) != nullptr; }))
        << "the restored target is not running";

    SecondRunCompletes(run.Tool);
    ExpectOnlyWhatBelongsThere();
}

TEST_F(Leftovers, WaitGivenUpThenASecondRun) {
    PublishRelease();
    TWaitingRun run(*this);
    PostMessageW(FindTopWindow(run.Tool.Process.Id(), kMessageTitle), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(ToUtf8(run.Tool.ErrorBox()), ToUtf8(L"アプリの終了待ちを中止しました."));
    EXPECT_TRUE(run.Target->Running());

    SecondRunCompletes(run.Tool);
    ExpectOnlyWhatBelongsThere();
}

}  // namespace

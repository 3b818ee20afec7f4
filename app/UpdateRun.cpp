// The start button: one update run from the backup to the restart.
#include <windows.h>

#include "Backup.h"
#include "Download.h"
#include "DownloadName.h"
#include "HeldRelease.h"
#include "ReleaseCheck.h"
#include "RoomCheck.h"
#include "RunLock.h"
#include "RunWindows.h"
#include "ScopeExit.h"
#include "SysUtilsWin.h"
#include "TerminateUtil.h"
#include "Unit1.h"
#include "UpdateStep.h"
#include "env.h"
#include "messageFrm.h"

namespace {

constexpr int DefaultGenerationCount = 3;
constexpr const wchar_t* DefaultBackupFolderName = L"korvane_bkup";

// The folder whose generations a run keeps: the target's folder and the
// folder-name setting, "korvane_bkup" when that is empty.
std::wstring GenerationFolder(const std::wstring& target, const std::wstring& name) {
    return ExtractFilePath(target) + (name.empty() ? DefaultBackupFolderName : name);
}

// Clicks on the start button that queued up while the run held the window
// thread must not start another run.
void DropQueuedClicks(HWND button) {
    MSG msg;
    while (PeekMessageW(&msg, button, BM_CLICK, BM_CLICK, PM_REMOVE)) {
    }
    while (PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    while (PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
}

}  // namespace

void TfrmAutoUpdateKorvane::bbtnStartClick(TObject*) {
    if (!bbtnStart->Enabled()) return;
    bbtnStart->SetEnabled(false);
    // A run that ends early leaves the tool idle again, with no step's text
    // left in the status bar as if it were still under way; a completed one
    // ends it.
    TScopeExit idleAgain([this] {
        StatusBar1->SetSimpleText(L"");
        DropQueuedClicks(bbtnStart->Handle());
        bbtnStart->SetEnabled(true);
    });
    // Before anything is touched: another instance may be running in this folder.
    TRunLock runLock(ApplicationFolder());
    TRunWindows screen(*this, *frmMessage);

    const std::wstring target = TargetExecutable();
    const std::wstring executable = TargetPathInFolder(target, ApplicationFolder());

    // The settings this run uses are written before it changes anything: a
    // release may bring its own settings file, and nothing after the
    // unpacking writes over it. The run reads the controls, not the file, so
    // a write that fails is shown and the run goes on.
    try {
        SaveSettings(SettingsFileName());
    } catch (const std::exception&) {
        Application->HandleException(this);
    }

    screen.SetStatus(L"現バージョンのバックアップを作成しています...");
    CheckRoomForBackup(target);
    const std::wstring backupArchive = BackupCurrentVersion(target, editBkupDirName->Text());

    // What no release may write, nor the download be saved over.
    const TRunFiles runFiles{.ToolExecutable = ApplicationExeName(),
                             .BackupArchive = backupArchive,
                             .BackupFolder = GenerationFolder(target, editBkupDirName->Text()),
                             .RunLock = runLock.FileName(),
                             .BackupCopyFolder = BackupCopyFolder(target),
                             .BackupTemporaryArchive = BackupTemporaryArchive(target),
                             .OwnDownload = ApplicationFolder() + kOwnDownloadName};

    screen.SetStatus(L"最新版をダウンロード中...");
    const std::unique_ptr<THeldRelease> release =
        DownloadLatestModule({runFiles.ToolExecutable, SettingsFileName(), runFiles.RunLock, runFiles.BackupArchive,
                              runFiles.BackupCopyFolder, runFiles.BackupTemporaryArchive, target});
    if (!release) return;

    // The release is checked whole while the target still runs untouched.
    screen.SetStatus(L"ダウンロードしたリリースを確認しています...");
    StatusBar1->Update();
    const TCheckedRelease checked = CheckRelease(*release, ApplicationFolder(), executable, runFiles);
    CheckRoomForUnpacking(ApplicationFolder(), checked.Sizes, checked.Freed);

    screen.SetStatus(L"アプリの終了を待っています...");
    WaitForExitAndExtract({.Target = target,
                           .Folder = ApplicationFolder(),
                           .BackupArchive = backupArchive,
                           .OtherFiles = checked.OtherFiles,
                           .OtherFileCount = checked.OtherFileCount,
                           .Checked = &checked.Plan},
                          *release, screen, StartUpdatedTarget);

    if (ckSedaiFunction->Checked()) {
        screen.SetStatus(L"世代管理をしています...");
        int keep = 0;
        if (!TryStrToInt(editSedaiFunctionCount->Text(), keep)) keep = DefaultGenerationCount;
        const std::wstring folder = GenerationFolder(target, editBkupDirName->Text());
        PruneGenerations(folder, keep);
        RenumberGenerations(folder);
    }

    screen.SetStatus(L"処理完了!!.....アプリを再起動します.....");
    FRunCompleted = true;
    new TTerminateThread();
    runLock.HoldUntilExit();
    idleAgain.Release();
}

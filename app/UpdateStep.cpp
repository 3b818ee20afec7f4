#include "UpdateStep.h"

#include <windows.h>

#include "Exceptions.h"
#include "LaunchApplication.h"
#include "PaintPump.h"
#include "SysUtilsWin.h"
#include "TargetRestore.h"
#include "TargetWait.h"
#include "Unit1.h"
#include "ZipFiles.h"
#include "kvlib.h"
#include "messageFrm.h"

namespace {

// Keeps both windows painted and movable between two attempts; Escape or
// Alt+F4 gives up the wait, and so does a message window that was closed.
bool PauseResponsively(unsigned milliseconds) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    bool giveUp = false;
    auto onKey = [&giveUp](const MSG& msg) {
        if ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) ||
            (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F4)) {
            giveUp = true;
        }
    };
    for (;;) {
        PumpPaintMessages(onKey);
        if (giveUp || !frmMessage->Visible()) return false;
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline) return true;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
    }
}

void SetStatus(const std::wstring& text) { frmAutoUpdateKorvane->StatusBar1->SetSimpleText(text); }

// Puts the old executable back and says so in the error that ends the run.
[[noreturn]] void RestoreAndFail(const std::wstring& message, const std::wstring& backupArchive,
                                 const std::wstring& target) {
    if (backupArchive.empty()) throw Exception(message);
    try {
        RestoreFromBackup(backupArchive, target);
    } catch (const std::exception& error) {
        throw Exception(message + L"\n" +
                        FormatText(L"バックアップ %s から元のモジュールを復元できませんでした: %s",
                                   {backupArchive, TApplication::ExceptionMessage(error)}));
    }
    throw Exception(message + L"\n" + FormatText(L"元のモジュールをバックアップ %s から復元しました", {backupArchive}));
}

}  // namespace

void WaitForExitAndExtract(const std::wstring& Archive, const std::wstring& BackupArchive) {
    const std::wstring target = TargetExecutable();
    const std::wstring displayName = CleanVersionString(GetVersionInfoString(target, vkFileDescription));

    frmMessage->lblMessage1->SetCaption(L"モジュールを更新します");
    frmMessage->lblMessage2->SetCaption(displayName);
    frmMessage->lblMessage3->SetCaption(L"を終了してください");
    frmMessage->Show();
    frmMessage->Update();

    try {
        DeleteWhenReleased(target, PauseResponsively);
    } catch (...) {
        frmMessage->Close();
        throw;
    }
    frmMessage->Close();

    SetStatus(L"最新モジュールを解凍しています...");
    try {
        UnZip(Archive, ApplicationFolder());
    } catch (const std::exception& error) {
        RestoreAndFail(TApplication::ExceptionMessage(error), BackupArchive, target);
    }
    if (FileExists(Archive)) DeleteFileW(Archive.c_str());

    // A release without the executable would leave the target without one.
    if (!FileExists(target)) RestoreAndFail(L"起動できませんでした", BackupArchive, target);

    LaunchApplication(target, L"", UpdatedApplicationTitle);
}

#include "UpdateStep.h"

#include <windows.h>

#include "Exceptions.h"
#include "LaunchApplication.h"
#include "PaintPump.h"
#include "ScopeExit.h"
#include "SysUtilsWin.h"
#include "TargetRestore.h"
#include "TargetWait.h"
#include "Unit1.h"
#include "ZipFiles.h"
#include "kvlib.h"
#include "messageFrm.h"

namespace {

// The pause between two attempts to delete the target. Both windows stay
// painted and movable; only the user gives up the wait: Escape, Alt+F4, or a
// close request that reaches the message window. Windows hides the message
// window while its owner is minimised and shows it again with it; hidden any
// other way while its owner can be seen, it is shown again here.
class TWaitWindow {
public:
    TWaitWindow() {
        frmMessage->OnClose = [this](TObject*) { FGiveUp = true; };
    }
    ~TWaitWindow() { frmMessage->OnClose = nullptr; }
    TWaitWindow(const TWaitWindow&) = delete;
    TWaitWindow& operator=(const TWaitWindow&) = delete;

    bool Pause(unsigned milliseconds) {
        const ULONGLONG deadline = GetTickCount64() + milliseconds;
        for (;;) {
            PumpPaintMessages([this](const MSG& msg) {
                if ((msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) ||
                    (msg.message == WM_SYSKEYDOWN && msg.wParam == VK_F4)) {
                    FGiveUp = true;
                }
            });
            MSG msg;
            while (PeekMessageW(&msg, frmMessage->Handle(), WM_CLOSE, WM_CLOSE, PM_REMOVE)) DispatchMessageW(&msg);
            if (FGiveUp) return false;
            ShowAgainIfHidden();
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) return true;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
        }
    }

private:
    static void ShowAgainIfHidden() {
        if (frmMessage->Visible()) return;
        HWND owner = frmMessage->Owner();
        if (owner && (!IsWindowVisible(owner) || IsIconic(owner))) return;
        ShowWindow(frmMessage->Handle(), SW_SHOWNA);
    }

    bool FGiveUp = false;
};

void SetStatus(const std::wstring& text) { frmAutoUpdateKorvane->StatusBar1->SetSimpleText(text); }

// "a.dll、b.dat ほか 3 個": a few names, then how many more.
std::wstring NameList(const std::vector<std::wstring>& files) {
    constexpr size_t shown = 5;
    std::wstring list;
    for (size_t i = 0; i < files.size() && i < shown; ++i) {
        if (i > 0) list += L"、";
        list += files[i];
    }
    if (files.size() > shown) list += FormatText(L" ほか %s 個", {std::to_wstring(files.size() - shown)});
    return list;
}

// The way back: writes the old executable again from this run's backup and
// starts it as a completed run would, so that the user is where the run
// began. The error that ends the run says what was done.
// Others: what the run may have left new besides the executable.
[[noreturn]] void RestoreAndFail(const std::wstring& message, const std::wstring& others,
                                 const std::wstring& backupArchive, const std::wstring& target) {
    if (backupArchive.empty()) throw Exception(message);
    try {
        RestoreFromBackup(backupArchive, target);
    } catch (const std::exception& error) {
        throw Exception(message + L"\n" +
                        FormatText(L"バックアップ %s から元のモジュールを復元できませんでした: %s",
                                   {backupArchive, TApplication::ExceptionMessage(error)}));
    }
    std::wstring report = message + L"\n" + FormatText(L"元のモジュールをバックアップ %s から復元しました", {backupArchive});
    if (!others.empty()) report += L"\n" + others;
    try {
        LaunchApplication(target, L"", UpdatedApplicationTitle);
    } catch (const std::exception& error) {
        throw Exception(report + L"\n" + FormatText(L"復元した %s も起動できませんでした: %s",
                                                    {target, TApplication::ExceptionMessage(error)}));
    }
    throw Exception(report + L"\n" + FormatText(L"復元した %s を起動しました", {target}));
}

}  // namespace

void WaitForExitAndExtract(const std::wstring& Archive, const std::wstring& BackupArchive,
                           const std::vector<std::wstring>& OtherFiles) {
    const std::wstring mayBeNew =
        OtherFiles.empty() ? L"" : L"次のファイルは新しい版に置き換わっている場合があります: " + NameList(OtherFiles);
    const std::wstring areNew = OtherFiles.empty() ? L"" : L"次のファイルは新しい版のままです: " + NameList(OtherFiles);

    const std::wstring target = TargetExecutable();
    const std::wstring displayName = CleanVersionString(GetVersionInfoString(target, vkFileDescription));

    frmMessage->lblMessage1->SetCaption(L"モジュールを更新します");
    frmMessage->lblMessage2->SetCaption(displayName);
    frmMessage->lblMessage3->SetCaption(L"を終了してください");
    frmMessage->Show();
    frmMessage->Update();

    {
        TScopeExit hide([] { frmMessage->Close(); });
        TWaitWindow wait;
        DeleteWhenReleased(target, [&wait](unsigned milliseconds) { return wait.Pause(milliseconds); });
    }

    SetStatus(L"最新モジュールを解凍しています...");
    try {
        UnZip(Archive, ApplicationFolder());
    } catch (const std::exception& error) {
        RestoreAndFail(TApplication::ExceptionMessage(error), mayBeNew, BackupArchive, target);
    }
    if (FileExists(Archive)) DeleteFileW(Archive.c_str());

    try {
        LaunchApplication(target, L"", UpdatedApplicationTitle);
    } catch (const std::exception& error) {
        RestoreAndFail(TApplication::ExceptionMessage(error) + L"\n" +
                           FormatText(L"リリースの新しい %s は起動できません", {target}),
                       areNew, BackupArchive, target);
    }
}

// Opens the tool's main window and its message window as an update run
// shows it (labels set as the wait for the target sets them), with no target, for
// screenshots: scripts/screenshot.sh shot.png -- show_windows.exe [page2|message]
#include <windows.h>

#include "Forms.h"
#include "SysUtilsWin.h"
#include "Unit1.h"
#include "messageFrm.h"

namespace {
void Body() {
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    frmAutoUpdateKorvane = new TfrmAutoUpdateKorvane();  // no FormCreate: no target needed
    Application->CreateForm(frmMessage);
    frmAutoUpdateKorvane->editAutoupdateFileURL->SetText(L"https://example.invalid/release/app.zip");
    frmAutoUpdateKorvane->ckSedaiFunction->SetChecked(true);
    frmAutoUpdateKorvane->editBkupDirName->SetText(L"korvane_bkup");
    frmAutoUpdateKorvane->editSedaiFunctionCount->SetText(L"3");
    // Sample lines of the server query (the server query fills them).
    frmAutoUpdateKorvane->Memo1->Lines->Add(L"更新日時：2026年12月12日 19時00分");
    frmAutoUpdateKorvane->Memo1->Lines->Add(L"サイズ：1234567 バイト");
    frmAutoUpdateKorvane->Memo1->Lines->Add(L"URL：https://example.invalid/release/app.zip");
    frmAutoUpdateKorvane->Memo1->Lines->Add(L"ファイル名：app.zip");
    frmAutoUpdateKorvane->Memo1->Lines->Add(L"");
    std::wstring mode = ParamStr(1);
    frmAutoUpdateKorvane->Show();
    if (mode == L"page2") frmAutoUpdateKorvane->PageControl1->SetActivePageIndex(1);
    if (mode == L"message") {
        frmAutoUpdateKorvane->StatusBar1->SetSimpleText(L"アプリの終了を待っています...");
        frmMessage->lblMessage1->SetCaption(L"モジュールを更新します");
        frmMessage->lblMessage2->SetCaption(L"テスト用アプリ");
        frmMessage->lblMessage3->SetCaption(L"を終了してください");
        frmMessage->Show();
        frmMessage->Update();
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}
}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunApplication(Body); }

#include "Unit1.h"

#include <windows.h>

#include "Dialogs.h"
#include "SysUtilsWin.h"
#include "env.h"
#include "kvlib.h"

#include "Download.h"
#include "Exceptions.h"
#include "HttpsOnly.h"

TfrmAutoUpdateKorvane* frmAutoUpdateKorvane = nullptr;

TfrmAutoUpdateKorvane::TfrmAutoUpdateKorvane()
    : TForm(TFRMAUTOUPDATEKORVANE),
      StatusBar1(Control<TStatusBar>(L"StatusBar1")),
      PageControl1(Control<TPageControl>(L"PageControl1")),
      TabSheet1(Control<TTabSheet>(L"TabSheet1")),
      TabSheet2(Control<TTabSheet>(L"TabSheet2")),
      editAutoupdateFileURL(Control<TEdit>(L"editAutoupdateFileURL")),
      bbtnStart(Control<TBitBtn>(L"bbtnStart")),
      ProgressBar1(Control<TProgressBar>(L"ProgressBar1")),
      GroupBox1(Control<TGroupBox>(L"GroupBox1")),
      Memo1(Control<TMemo>(L"Memo1")),
      GroupBox2(Control<TGroupBox>(L"GroupBox2")),
      Label2(Control<TLabel>(L"Label2")),
      editBkupDirName(Control<TEdit>(L"editBkupDirName")),
      Label1(Control<TLabel>(L"Label1")),
      ckSedaiFunction(Control<TCheckBox>(L"ckSedaiFunction")),
      editSedaiFunctionCount(Control<TEdit>(L"editSedaiFunctionCount")),
      Label3(Control<TLabel>(L"Label3")) {
    // IdHTTP1, with OnWork and OnWorkBegin bound to IdHTTP1Work and IdHTTP1WorkBegin.
    CreateHttpComponents(*this);
    RegisterHandler(L"bbtnStartClick", [this](TObject* sender) { bbtnStartClick(sender); });
    RegisterHandler(L"FormCreate", [this](TObject* sender) { FormCreate(sender); });
    RegisterHandler(L"FormDestroy", [this](TObject* sender) { FormDestroy(sender); });
    BindEvents();
}

std::wstring TargetExecutable() { return ParamStr(1); }

std::wstring SettingsFileName() { return ApplicationFolder() + L"_Tervast.ini"; }

void TfrmAutoUpdateKorvane::FormCreate(TObject*) {
    // 1. The target's path, the first argument.
    std::wstring target = TargetExecutable();
    if (target.empty()) {
        MessageDlg(L"引数がありません", TMsgDlgType::mtWarning, mbOK);
        ExitProcess(0);
    }
    // 2. Settings.
    LoadSettings(SettingsFileName());
    // 3.-5. The release address from the target's version resource.
    std::wstring address = ReleaseAddress(GetVersionInfoString(target, vkInternalName));
    // 6.
    if (address.empty()) {
        MessageDlg(L"このアプリには最新アプリ場所の情報がありません", TMsgDlgType::mtError, mbOK);
        ExitProcess(0);
    }
    // Nothing but https ever fetches a release; the tool ends as without an address.
    if (const std::wstring refusal = HttpsRefusal(address); !refusal.empty()) {
        MessageDlg(refusal, TMsgDlgType::mtError, mbOK);
        ExitProcess(0);
    }
    // 7.
    editAutoupdateFileURL->SetText(address);
    // 8. The server's file details.
    ShowServerFileInfo(address);
}

void TfrmAutoUpdateKorvane::FormDestroy(TObject*) {
    // A completed run wrote its settings when it began; the file may be the
    // release's own since.
    if (!FRunCompleted) SaveSettings(SettingsFileName());
}

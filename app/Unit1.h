// The main window TfrmAutoUpdateKorvane (form resource TFRMAUTOUPDATEKORVANE
// in Unit1Form.cpp): its controls, its creation and destruction handlers.
// Other units reach the controls through the global frmAutoUpdateKorvane:
//   frmAutoUpdateKorvane->StatusBar1->SetSimpleText(L"...");
//   frmAutoUpdateKorvane->StatusBar1->Update();          // repaint now
//   frmAutoUpdateKorvane->Memo1->Lines->Clear(); ->Lines->Add(L"...");
//   frmAutoUpdateKorvane->ProgressBar1->SetMax(n); ->SetPosition(n);  // 64-bit
//   frmAutoUpdateKorvane->editAutoupdateFileURL->Text();
//   frmAutoUpdateKorvane->ckSedaiFunction->Checked();
#pragma once

#include <cstdint>

#include "Forms.h"

#include "HttpClient.h"
#include "ProgressPace.h"

class TFileStream;

extern const TFormDef TFRMAUTOUPDATEKORVANE;

class TfrmAutoUpdateKorvane : public TForm {
public:
    TfrmAutoUpdateKorvane();

    // Components of the form resource, in declaration order.
    TStatusBar* StatusBar1;
    TPageControl* PageControl1;
    TTabSheet* TabSheet1;
    TTabSheet* TabSheet2;
    TEdit* editAutoupdateFileURL;
    TBitBtn* bbtnStart;
    TProgressBar* ProgressBar1;
    TGroupBox* GroupBox1;
    TMemo* Memo1;
    THttpClient* IdHTTP1 = nullptr;  // our WinHTTP client, owned by the window
    TGroupBox* GroupBox2;
    TLabel* Label2;
    TEdit* editBkupDirName;
    TLabel* Label1;
    TCheckBox* ckSedaiFunction;
    TEdit* editSedaiFunctionCount;
    TLabel* Label3;
    // No separate TLS component: TLS is part of THttpClient.

    // Published handlers.
    void bbtnStartClick(TObject* Sender);  // the update run
    void IdHTTP1Work(TObject* ASender, TWorkMode AWorkMode, std::int64_t AWorkCount);
    void IdHTTP1WorkBegin(TObject* ASender, TWorkMode AWorkMode, std::int64_t AWorkCountMax);
    void FormCreate(TObject* Sender);
    void FormDestroy(TObject* Sender);

    // The download's output stream while its GET runs (not owned). Private
    // in the design; open here for the download routines.
    TFileStream* AStream = nullptr;

private:
    // How often the progress handlers show what arrived.
    TProgressPace FProgressPace;
    // Set once a run has completed: the window's end no longer writes the
    // settings.
    bool FRunCompleted = false;
};

extern TfrmAutoUpdateKorvane* frmAutoUpdateKorvane;

// The first command-line argument: the target executable's full path.
std::wstring TargetExecutable();
// The settings file: the tool's folder followed by "_Tervast.ini".
std::wstring SettingsFileName();

// The message window TfrmMessage (form resource TFRMMESSAGE in
// messageFrmForm.cpp), created hidden at start-up. The wait for the target
// shows it through the run's screen (RunWindows.cpp):
//   lblMessage2->SetCaption(name);  // labels size themselves
//   Show(); Update();               // shown, painted at once
//   Close();                        // hidden again
#pragma once

#include "Forms.h"

extern const TFormDef TFRMMESSAGE;

class TfrmMessage : public TForm {
public:
    TfrmMessage();

    TLabel* lblMessage1;
    TLabel* lblMessage3;
    TLabel* lblMessage2;
};

extern TfrmMessage* frmMessage;

/*
 * Builds the message window from TFRMMESSAGE, looks up its three labels by name, then binds its
 * events.
 */
#include "messageFrm.h"

TfrmMessage* frmMessage = nullptr;

TfrmMessage::TfrmMessage()
    : TForm(TFRMMESSAGE),
      lblMessage1(Control<TLabel>(L"lblMessage1")),
      lblMessage3(Control<TLabel>(L"lblMessage3")),
      lblMessage2(Control<TLabel>(L"lblMessage2")) {
    BindEvents();
}

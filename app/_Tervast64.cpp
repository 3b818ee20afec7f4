// Program _Tervast64: the main routine.
#include <windows.h>

#include "Forms.h"
#include "Unit1.h"
#include "messageFrm.h"

namespace {
// Creates the main window before the message window that the run's screen shows, then runs the
// message loop until the application ends.
void MainRoutine() {
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    Application->CreateForm(frmAutoUpdateKorvane);
    Application->CreateForm(frmMessage);
    Application->Run();
}
}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunApplication(MainRoutine); }

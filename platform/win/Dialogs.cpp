/*
 * Shows modal Windows message boxes for the TMsgDlgType kinds and TMsgDlgBtn flags. The kind
 * chooses the caption and icon, and the button flags are reduced to one MessageBoxW button set.
 * MessageDlg then picks an owner window and maps the pressed button back to a TModalResult.
 */
#include "Dialogs.h"

#include <windows.h>

#include "Forms.h"

const wchar_t* MessageDlgCaption(TMsgDlgType type) {
    switch (type) {
        case TMsgDlgType::mtWarning: return L"警告";
        case TMsgDlgType::mtError: return L"エラー";
        case TMsgDlgType::mtInformation: return L"情報";
        case TMsgDlgType::mtConfirmation: return L"確認";
        // mtCustom gets an empty caption and no icon.
        case TMsgDlgType::mtCustom: break;
    }
    return L"";
}

int MessageDlg(const std::wstring& message, TMsgDlgType type, unsigned buttons) {
    UINT flags = 0;
    switch (type) {
        case TMsgDlgType::mtWarning: flags |= MB_ICONWARNING; break;
        case TMsgDlgType::mtError: flags |= MB_ICONERROR; break;
        case TMsgDlgType::mtInformation: flags |= MB_ICONINFORMATION; break;
        case TMsgDlgType::mtConfirmation: flags |= MB_ICONQUESTION; break;
        case TMsgDlgType::mtCustom: break;
    }
    // Yes and No together win over OK and Cancel. Cancel is added only in that case. Any other
    // mix, such as mbYes alone, shows a single OK button.
    if ((buttons & (mbYes | mbNo)) == (mbYes | mbNo)) {
        flags |= (buttons & mbCancel) ? MB_YESNOCANCEL : MB_YESNO;
    } else if ((buttons & (mbOK | mbCancel)) == (mbOK | mbCancel)) {
        flags |= MB_OKCANCEL;
    } else {
        flags |= MB_OK;
    }
    // Owned by the tool's active window when one is shown, else task-modal.
    HWND owner = GetActiveWindow();
    // An owner that is missing or hidden is replaced by the main form, if it is visible. With no
    // owner at all, the box is task-modal.
    if (!owner || !IsWindowVisible(owner)) {
        owner = nullptr;
        if (TForm* main = Application->MainForm(); main && main->Visible()) owner = main->Handle();
    }
    flags |= owner ? MB_APPLMODAL : MB_TASKMODAL;
    int pressed = MessageBoxW(owner, message.c_str(), MessageDlgCaption(type), flags);
    switch (pressed) {
        case IDOK: return mrOk;
        case IDCANCEL: return mrCancel;
        case IDYES: return mrYes;
        case IDNO: return mrNo;
        // Any other return value, including a failed call, gives mrNone.
        default: return mrNone;
    }
}

// Modal message boxes (MessageDlg): caption by kind, one icon.
#pragma once

#include <string>

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : unsigned { mbOK = 1, mbCancel = 2, mbYes = 4, mbNo = 8 };
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// Captions: "警告" (warning), "エラー" (error), "情報" (information),
// "確認" (confirmation). Owned by the tool's active window when one is
// shown, else task-modal. Returns the button pressed.
int MessageDlg(const std::wstring& message, TMsgDlgType type, unsigned buttons = mbOK);
const wchar_t* MessageDlgCaption(TMsgDlgType type);

// Form resource TFRMMESSAGE: the message window, laid out at 96 pixels
// per inch.
#include "messageFrm.h"

namespace {

// The two fixed lines use the 19-pixel blue bold font; the target's name uses the 16-pixel red
// one.
constexpr TFontDef BlueFont{.Name = L"ＭＳ ゴシック", .Height = -19, .Bold = true, .Charset = SHIFTJIS_CHARSET,
                            .Color = clBlue};
constexpr TFontDef RedFont{.Name = L"ＭＳ ゴシック", .Height = -16, .Bold = true, .Charset = SHIFTJIS_CHARSET,
                           .Color = clRed};

// lblMessage2's caption is replaced with the target's name each time the wait is shown; because it
// auto-sizes and is centred, names of different lengths fit without changes to this layout.
const TControlDef Controls[] = {
    {.Name = L"lblMessage1", .Kind = TControlKind::Label, .Left = 38, .Top = 8, .Width = 231, .Height = 19,
     .Caption = L"モジュールを更新します", .Options = coAutoSize, .Font = &BlueFont},
    {.Name = L"lblMessage2", .Kind = TControlKind::Label, .Left = 54, .Top = 42, .Width = 136, .Height = 16,
     .Caption = L"〇〇〇〇〇〇〇〇", .Options = coAutoSize, .Font = &RedFont, .Alignment = TAlignment::taCenter},
    {.Name = L"lblMessage3", .Kind = TControlKind::Label, .Left = 51, .Top = 71, .Width = 189, .Height = 19,
     .Caption = L"を終了してください", .Options = coAutoSize, .Font = &BlueFont},
};

}  // namespace

// A dialog border with no title-bar buttons, kept above other windows and centred on its owner
// form. It starts hidden and has no create or destroy handlers, so it appears only while the wait
// for the target shows it.
const TFormDef TFRMMESSAGE = {
    .Name = L"frmMessage",
    .ClassName = L"TfrmMessage",
    .Caption = L"メッセージ",
    .ClientWidth = 303,
    .ClientHeight = 106,
    .BorderStyle = TFormBorderStyle::bsDialog,
    .BorderIcons = 0,
    .FormStyle = TFormStyle::fsStayOnTop,
    .Position = TPosition::poOwnerFormCenter,
    .Color = clBtnFace,
    .Font = {.Name = L"Tahoma", .Height = -11, .Bold = false, .Charset = DEFAULT_CHARSET, .Color = clWindowText},
    .Visible = false,
    .OnCreate = nullptr,
    .OnDestroy = nullptr,
    .Controls = Controls,
    .ControlCount = sizeof(Controls) / sizeof(Controls[0]),
};

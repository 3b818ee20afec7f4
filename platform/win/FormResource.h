// Form resources as data: each window's properties and controls, in one
// place per window (the unit's <Unit>Form.cpp), built by TForm.
// Bounds and font heights are given at 96 pixels per inch.
#pragma once

#include "Controls.h"

enum class TFormBorderStyle { bsSingle, bsDialog, bsSizeable, bsNone };
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
enum class TFormStyle { fsNormal, fsStayOnTop };
enum class TPosition { poDesigned, poScreenCenter, poOwnerFormCenter };

// Option flags of a control.
enum TControlOption : unsigned {
    coReadOnly = 1,
    coDefault = 2,       // TBitBtn: the window's default button (Enter)
    coChecked = 4,       // TCheckBox: ticked in the resource
    coAutoSize = 8,      // TLabel
    coSimplePanel = 16,  // TStatusBar
    coActivePage = 32,   // TTabSheet: the page shown at start
};

struct TControlDef {
    const wchar_t* Name;
    TControlKind Kind;
    const wchar_t* Parent = nullptr;  // nullptr: the window itself
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int TabOrder = -1;                // -1: takes no focus
    const wchar_t* Caption = L"";     // caption or text
    unsigned Options = 0;
    TAlign Align = TAlign::alNone;
    TColor Color = clDefault;         // clDefault: the parent's colour (edits: clWindow)
    const TFontDef* Font = nullptr;   // nullptr: the window's font (ParentFont)
    TAlignment Alignment = TAlignment::taLeftJustify;
    const TGlyphDef* Glyph = nullptr;
    const wchar_t* OnClick = nullptr; // name of the window's handler
};

struct TFormDef {
    const wchar_t* Name;              // object name, e.g. L"frmAutoUpdateKorvane"
    const wchar_t* ClassName;         // e.g. L"TfrmAutoUpdateKorvane"
    const wchar_t* Caption;
    int ClientWidth, ClientHeight;
    TFormBorderStyle BorderStyle;
    unsigned BorderIcons;             // TBorderIcon flags
    TFormStyle FormStyle;
    TPosition Position;
    TColor Color;
    TFontDef Font;
    bool Visible;
    const wchar_t* OnCreate;          // handler names, nullptr: none
    const wchar_t* OnDestroy;
    const TControlDef* Controls;
    std::size_t ControlCount;
};

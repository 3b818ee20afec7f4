// The thin control layer over Win32 that stands in for a desktop framework's controls.
// Each control is created from its form resource (FormResource.h) by the
// window that holds it, its host; code reads and sets controls through these methods.
// Sizes in the form resources are given at 96 pixels per inch; the layer
// scales them to the monitor's DPI.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Components.h"
#include "Handles.h"

// Colours as form resources give them: an RGB value (0x00BBGGRR) or a system colour
// (0xFF000000 | COLOR_xxx).
using TColor = std::uint32_t;
inline constexpr TColor clSystemColor = 0xFF000000u;
inline constexpr TColor clBtnFace = clSystemColor | COLOR_BTNFACE;
inline constexpr TColor clWindow = clSystemColor | COLOR_WINDOW;
inline constexpr TColor clWindowText = clSystemColor | COLOR_WINDOWTEXT;
inline constexpr TColor clBlue = 0x00FF0000u;
inline constexpr TColor clRed = 0x000000FFu;
inline constexpr TColor clOlive = 0x00008080u;
inline constexpr TColor clGreen = 0x00008000u;
inline constexpr TColor clBlack = 0x00000000u;
inline constexpr TColor clDefault = 0x20000000u;  // "as the parent has it"
COLORREF ColorToRGB(TColor color);

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TAlign { alNone, alTop, alBottom, alClient };

// A font as a form resource gives it: negative height = character height
// in pixels at 96 DPI.
struct TFontDef {
    const wchar_t* Name = L"Tahoma";
    int Height = -11;
    bool Bold = false;
    BYTE Charset = DEFAULT_CHARSET;
    TColor Color = clWindowText;
};

// A bitmap button's glyph: NumGlyphs images of Width x Height pixels side
// by side; the colour of the bottom-left pixel is transparent.
struct TGlyphDef {
    int Width = 0;
    int Height = 0;
    int NumGlyphs = 1;
    std::vector<COLORREF> Pixels;  // row by row from the top, (Width * NumGlyphs) x Height
};

enum class TControlKind {
    Label, Edit, Memo, CheckBox, BitBtn, GroupBox, PageControl, TabSheet, ProgressBar, StatusBar
};

// What a control needs of the window that holds it: the DPI that its sizes
// are scaled to, the font of controls without one of their own, and an id
// for its child window.
class TControlHost {
public:
    virtual int Dpi() const = 0;
    virtual const TFontDef& DefaultFont() const = 0;
    virtual int NextControlId() = 0;

protected:
    ~TControlHost() = default;
};

struct TControlDef;
class TWinControl;

class TControl : public TObject {
public:
    TControl(TControlHost& host, const TControlDef& def);
    ~TControl() override;
    // For the window itself.
    TControl(TControlHost& host, const wchar_t* name, const wchar_t* caption, int width, int height, TColor color,
             const TFontDef& font);
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    const std::wstring& Name() const { return FName; }
    HWND Handle() const { return FHandle; }
    TWinControl* Parent() const { return FParent; }

    bool Enabled() const;
    void SetEnabled(bool value);
    bool Visible() const;
    void SetFocus();
    // Repaint now (a control's Update): pending paints are done at once,
    // even while the window thread handles no messages.
    void Update();

    // Bounds at 96 DPI within the parent (as in the form resource, after
    // auto-sizing); BoundsRect gives the scaled pixels on screen.
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    RECT BoundsRect() const;

    TColor Color() const { return FColor; }
    const TFontDef& Font() const { return FFont; }

    // Layer internals: creation, layout for a DPI, messages reflected by
    // the parent window.
    virtual void CreateHandle(HWND parent);
    virtual void ApplyLayout();
    virtual void FontChanged();
    virtual bool HandleCommand(WORD code);
    virtual bool HandleNotify(NMHDR* header, LRESULT& result);
    // Text and background colours for the control's window; the brush.
    HBRUSH HandleCtlColor(HDC dc);
    virtual bool HandleDrawItem(DRAWITEMSTRUCT* item);
    virtual bool TakesFocus() const { return false; }
    int TabOrder() const { return FTabOrder; }
    int ControlId() const { return FId; }
    void SetParent(TWinControl* parent) { FParent = parent; }

protected:
    virtual const wchar_t* WindowClass() const = 0;
    virtual DWORD Style() const;
    virtual DWORD ExStyle() const { return 0; }
    virtual std::wstring InitialText() const { return FCaption; }
public:
    int Scale(int value) const;

protected:
    TColor EffectiveColor() const;
    HBRUSH ColorBrush();

    TControlHost& FHost;
    TWinControl* FParent = nullptr;
    HWND FHandle = nullptr;
    std::wstring FName;
    std::wstring FCaption;
    int FLeft, FTop, FWidth, FHeight;
    int FTabOrder;
    int FId;
    TAlign FAlign;
    TColor FColor;
    TFontDef FFont;
    std::wstring FFontName;
    TGdiObject<HFONT> FFontHandle;
    TGdiObject<HBRUSH> FBrush;
    TColor FBrushColor = 0;
    bool FOwnFont = false;
};

// A control that holds other controls (window, page, group box).
class TWinControl : public TControl {
public:
    using TControl::TControl;
    const std::vector<TControl*>& Controls() const { return FControls; }
    void InsertControl(TControl* control) { FControls.push_back(control); }
    // The area for alClient children, in pixels, within this control.
    virtual RECT ClientRectPx() const;
    void ApplyLayout() override;

protected:
    std::vector<TControl*> FControls;
};

// Static text. Auto-sized labels take the size of their text and keep
// their left edge.
class TLabel : public TControl {
public:
    TLabel(TControlHost& host, const TControlDef& def);
    const std::wstring& Caption() const { return FCaption; }
    void SetCaption(const std::wstring& value);
    TAlignment Alignment() const { return FAlignment; }

    void CreateHandle(HWND parent) override;
    void ApplyLayout() override;

protected:
    const wchar_t* WindowClass() const override { return L"STATIC"; }
    DWORD Style() const override;

private:
    void AdjustBounds();
    bool FAutoSize;
    TAlignment FAlignment;
};

class TEdit : public TControl {
public:
    TEdit(TControlHost& host, const TControlDef& def);
    std::wstring Text() const;
    void SetText(const std::wstring& value);
    bool TakesFocus() const override { return true; }

protected:
    const wchar_t* WindowClass() const override { return L"EDIT"; }
    DWORD Style() const override;
    DWORD ExStyle() const override { return WS_EX_CLIENTEDGE; }
    bool FReadOnly;
};

class TMemo;
// The lines of a memo (TMemo.Lines).
class TMemoLines {
public:
    explicit TMemoLines(TMemo& memo) : FMemo(memo) {}
    void Clear();
    void Add(const std::wstring& line);
    int Count() const { return static_cast<int>(FLines.size()); }
    const std::wstring& operator[](int index) const { return FLines.at(index); }
    // Every line followed by CR LF, as TStrings.Text gives it.
    std::wstring Text() const;

private:
    void Sync();
    TMemo& FMemo;
    std::vector<std::wstring> FLines;
};

class TMemo : public TEdit {
public:
    TMemo(TControlHost& host, const TControlDef& def);
    TMemoLines* const Lines;

protected:
    DWORD Style() const override;

private:
    TMemoLines FLinesStore{*this};
};

class TCheckBox : public TControl {
public:
    TCheckBox(TControlHost& host, const TControlDef& def);
    bool Checked() const;
    void SetChecked(bool value);
    bool TakesFocus() const override { return true; }
    void CreateHandle(HWND parent) override;

protected:
    const wchar_t* WindowClass() const override { return L"BUTTON"; }
    DWORD Style() const override;

private:
    bool FInitialChecked;
};

// A push button with a glyph (image 1 enabled, image 2 disabled), drawn by
// the layer. OnClick runs on a click, on Space, and on Enter when it is the
// window's default button.
class TBitBtn : public TControl {
public:
    TBitBtn(TControlHost& host, const TControlDef& def);
    const std::wstring& Caption() const { return FCaption; }
    bool Default() const { return FDefault; }
    void Click();
    TNotifyEvent OnClick;
    bool TakesFocus() const override { return true; }
    void CreateHandle(HWND parent) override;
    bool HandleCommand(WORD code) override;
    bool HandleDrawItem(DRAWITEMSTRUCT* item) override;

protected:
    const wchar_t* WindowClass() const override { return L"BUTTON"; }
    DWORD Style() const override;

private:
    bool FDefault;
    const TGlyphDef* FGlyph;
    TGdiObject<HBITMAP> FGlyphBitmap;
};

// A group box: a frame with a caption around its controls.
class TGroupBox : public TWinControl {
public:
    using TWinControl::TWinControl;
    const std::wstring& Caption() const { return FCaption; }
    RECT ClientRectPx() const override;
    void CreateHandle(HWND parent) override;
    void ApplyLayout() override;

protected:
    const wchar_t* WindowClass() const override;
    DWORD ExStyle() const override { return WS_EX_CONTROLPARENT; }
    std::wstring InitialText() const override { return L""; }

private:
    HWND FFrame = nullptr;
};

class TPageControl;
class TTabSheet : public TWinControl {
public:
    using TWinControl::TWinControl;
    const std::wstring& Caption() const { return FCaption; }
    int PageIndex() const;
    TPageControl* PageControl() const;
    void ApplyLayout() override;

protected:
    const wchar_t* WindowClass() const override;
    DWORD Style() const override;
    DWORD ExStyle() const override { return WS_EX_CONTROLPARENT; }
    std::wstring InitialText() const override { return L""; }
};

class TPageControl : public TWinControl {
public:
    using TWinControl::TWinControl;
    int PageCount() const;
    TTabSheet* Pages(int index) const;
    TTabSheet* ActivePage() const;
    void SetActivePageIndex(int index);
    bool TakesFocus() const override { return true; }
    bool HandleNotify(NMHDR* header, LRESULT& result) override;
    void AddPage(TTabSheet* sheet);

protected:
    const wchar_t* WindowClass() const override;
    DWORD Style() const override;
    DWORD ExStyle() const override { return WS_EX_CONTROLPARENT; }
    std::wstring InitialText() const override { return L""; }

private:
    void ShowActive();
    std::vector<TTabSheet*> FPages;
    int FActive = 0;
};

// Min is 0. Max and Position are 64-bit; the native control is 32-bit, so
// the layer scales them down when they exceed its range.
class TProgressBar : public TControl {
public:
    using TControl::TControl;
    std::int64_t Max() const { return FMax; }
    std::int64_t Position() const { return FPosition; }
    void SetMax(std::int64_t value);
    void SetPosition(std::int64_t value);
    void CreateHandle(HWND parent) override;

protected:
    const wchar_t* WindowClass() const override;

private:
    void Sync();
    std::int64_t FMax = 100;
    std::int64_t FPosition = 0;
};

// One simple panel across the whole bar.
class TStatusBar : public TControl {
public:
    using TControl::TControl;
    const std::wstring& SimpleText() const { return FSimpleText; }
    void SetSimpleText(const std::wstring& value);
    void CreateHandle(HWND parent) override;

protected:
    const wchar_t* WindowClass() const override;
    DWORD Style() const override;
    std::wstring InitialText() const override { return L""; }

private:
    std::wstring FSimpleText;
};

// The screen's cursor, application-wide (Screen.Cursor).
enum TCursor { crDefault = 0, crHourGlass = -11, crArrow = -2 };
class TScreen {
public:
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor value);
    // For the layer's WM_SETCURSOR: true when it set the cursor itself.
    bool ApplyCursor() const;

private:
    TCursor FCursor = crDefault;
};
extern TScreen* Screen;

/*
 * Implements the Win32 control layer: each control is built from its form definition (or, for the
 * window itself, from explicit values), creates its child window in CreateHandle, tags that window
 * with properties pointing back to the object, and sets a font scaled to the host's DPI.
 * ApplyLayout then converts the 96-DPI bounds to pixels, and containers lay themselves out before
 * their children so that alClient children read an up-to-date client area. Messages the parent
 * reflects reach the Handle* methods, which return false when a control does not handle them. Most
 * setters check FHandle first, so before creation they only update fields or do nothing.
 */
#include "Controls.h"

#include <commctrl.h>
#include <vssym32.h>

#include <algorithm>
#include <climits>

#include "Exceptions.h"
#include "FormResource.h"
#include "Handles.h"
#include "WindowProps.h"

namespace {

// The height is scaled from 96 DPI with its sign kept, so a negative character height stays
// negative: Height -11 at 192 DPI gives -22.
HFONT MakeFont(const TFontDef& font, int dpi) {
    int height = font.Height < 0 ? -MulDiv(-font.Height, dpi, 96) : MulDiv(font.Height, dpi, 96);
    return CreateFontW(height, 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, font.Charset,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       font.Name);
}

// Measures text with DrawText's DT_CALCRECT in a window DC with the given font selected.
SIZE TextExtent(HWND window, HFONT font, const std::wstring& text, UINT flags) {
    TWindowDC dc(window);
    TSelectObject selected(dc.Get(), font);
    RECT rect{0, 0, 0, 0};
    std::wstring measured = text;
    // An empty text or a lone ampersand gets a trailing space so there is something to measure.
    if (measured.empty() || measured == L"&") measured += L' ';
    DrawTextW(dc.Get(), measured.c_str(), static_cast<int>(measured.size()), &rect, flags | DT_CALCRECT);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// Builds a 32-bit DIB strip holding every image side by side, e.g. Width 16 and NumGlyphs 2 give a
// 32-pixel-wide bitmap.
HBITMAP CreateGlyphBitmap(const TGlyphDef& glyph) {
    int width = glyph.Width * glyph.NumGlyphs;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes row 0 the top, matching the order of Pixels.
    info.bmiHeader.biHeight = -glyph.Height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return nullptr;
    auto* pixels = static_cast<std::uint32_t*>(bits);
    // Copies no more than width * Height pixels, and fewer if Pixels is shorter.
    for (size_t i = 0; i < glyph.Pixels.size() && i < static_cast<size_t>(width * glyph.Height); ++i) {
        COLORREF c = glyph.Pixels[i];
        // COLORREF holds 0x00BBGGRR while the DIB pixel is 0x00RRGGBB, so red and blue are
        // swapped: 0x000000FF becomes 0x00FF0000.
        pixels[i] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
    return bitmap;
}

// Draws a glyph image (index within the strip) at x, y scaled to size.
void DrawGlyph(HDC dc, HBITMAP strip, const TGlyphDef& glyph, int index, int x, int y, int size) {
    // Without pixel data there is no transparent colour to read, so nothing is drawn.
    if (glyph.Pixels.empty()) return;
    // The bottom-left pixel's colour is the transparent one.
    COLORREF transparent = glyph.Pixels[static_cast<size_t>(glyph.Height - 1) * glyph.Width * glyph.NumGlyphs];
    TMemoryDC memory(CreateCompatibleDC(dc));
    TSelectObject selected(memory.Get(), strip);
    // The destination is size pixels wide and keeps the source aspect ratio for its height; the
    // source x selects image index within the strip.
    TransparentBlt(dc, x, y, size, MulDiv(size, glyph.Height, glyph.Width), memory.Get(), index * glyph.Width, 0,
                   glyph.Width, glyph.Height, transparent);
}

}  // namespace

// System colours carry 0xFF in the top byte and a COLOR_ index in the low byte; anything else is
// masked to 24 bits of RGB, so clDefault would give 0 and is resolved by EffectiveColor
// beforehand.
COLORREF ColorToRGB(TColor color) {
    if (color & clSystemColor) return GetSysColor(static_cast<int>(color & 0xFF));
    return static_cast<COLORREF>(color & 0x00FFFFFFu);
}

// ---------------------------------------------------------------- TControl

TControl::TControl(TControlHost& host, const TControlDef& def)
    : FHost(host),
      FName(def.Name),
      FCaption(def.Caption ? def.Caption : L""),
      FLeft(def.Left),
      FTop(def.Top),
      FWidth(def.Width),
      FHeight(def.Height),
      FTabOrder(def.TabOrder),
      FId(host.NextControlId()),
      FAlign(def.Align),
      FColor(def.Color),
      FFont(def.Font ? *def.Font : host.DefaultFont()),
      FFontName(FFont.Name),
      FOwnFont(def.Font != nullptr) {
    // FFont.Name is repointed at this control's own copy of the name, so the font definition stays
    // valid for the control's lifetime; copying is deleted in the header because a copy would
    // still point into the original's string.
    FFont.Name = FFontName.c_str();
}

// Used for the window itself: it sits at 0,0, takes no id from the host, has tab order -1 and
// always counts as having its own font.
TControl::TControl(TControlHost& host, const wchar_t* name, const wchar_t* caption, int width, int height,
                   TColor color, const TFontDef& font)
    : FHost(host),
      FName(name),
      FCaption(caption ? caption : L""),
      FLeft(0),
      FTop(0),
      FWidth(width),
      FHeight(height),
      FTabOrder(-1),
      FId(0),
      FAlign(TAlign::alNone),
      FColor(color),
      FFont(font),
      FFontName(font.Name),
      FOwnFont(true) {
    FFont.Name = FFontName.c_str();
}

TControl::~TControl() {
    // Properties are removed, and the name atom freed, only while the window still exists.
    if (FHandle && IsWindow(FHandle)) UnmarkWindow(FHandle);
}

// Only controls whose TakesFocus returns true get WS_TABSTOP.
DWORD TControl::Style() const {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    if (TakesFocus()) style |= WS_TABSTOP;
    return style;
}

// The window starts with zero size; ApplyLayout gives it its place later.
void TControl::CreateHandle(HWND parent) {
    std::wstring text = InitialText();
    // The control id makes the parent's WM_COMMAND identify this control, and this is passed as
    // the creation parameter.
    FHandle = CreateWindowExW(ExStyle(), WindowClass(), text.c_str(), Style(), 0, 0, 0, 0, parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(FId)), GetModuleHandleW(nullptr), this);
    if (!FHandle) throw Exception(FormatText(L"コントロール %s のウィンドウを作成できません", {FName}));
    // The properties are set before FontChanged so the window is already tagged when WM_SETFONT
    // arrives.
    MarkWindow(FHandle, this, FName);
    FontChanged();
}

// kControlProp maps the window back to its object; the name is stored as a global atom, and the
// name property is skipped if the atom cannot be added.
void MarkWindow(HWND window, TControl* control, const std::wstring& name) {
    SetPropW(window, kControlProp, control);
    ATOM atom = GlobalAddAtomW(name.c_str());
    if (atom) SetPropW(window, kNameProp, reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(atom)));
}

// The atom is deleted only when the name property was present, so each atom added in MarkWindow is
// deleted once.
void UnmarkWindow(HWND window) {
    RemovePropW(window, kControlProp);
    if (HANDLE atom = RemovePropW(window, kNameProp))
        GlobalDeleteAtom(static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(atom)));
}

// Converts a 96-DPI value to pixels, e.g. 100 at 144 DPI gives 150.
int TControl::Scale(int value) const { return MulDiv(value, FHost.Dpi(), 96); }

// Builds a new font for the current DPI; WM_SETFONT with FALSE does not repaint.
void TControl::FontChanged() {
    FFontHandle.Reset(MakeFont(FFont, FHost.Dpi()));
    if (FHandle) SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFontHandle.Get()), FALSE);
}

void TControl::ApplyLayout() {
    if (!FHandle) return;
    RECT r = BoundsRect();
    SetWindowPos(FHandle, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// alClient fills the parent's client area, which is already in pixels. Other alignments scale each
// edge separately: Left 10, Width 75 at 120 DPI give left 13 and right 106 (width 93, where
// Scale(75) is 94), so edges shared by neighbouring controls stay aligned.
RECT TControl::BoundsRect() const {
    if (FAlign == TAlign::alClient && FParent) return FParent->ClientRectPx();
    return RECT{Scale(FLeft), Scale(FTop), Scale(FLeft + FWidth), Scale(FTop + FHeight)};
}

// Before creation the control reports itself as disabled and hidden.
bool TControl::Enabled() const { return FHandle && IsWindowEnabled(FHandle); }
void TControl::SetEnabled(bool value) {
    if (FHandle) EnableWindow(FHandle, value);
}
bool TControl::Visible() const { return FHandle && (GetWindowLongW(FHandle, GWL_STYLE) & WS_VISIBLE); }
void TControl::SetFocus() {
    if (FHandle) ::SetFocus(FHandle);
}
// RDW_UPDATENOW paints pending invalid regions at once, including child windows.
void TControl::Update() {
    if (FHandle) RedrawWindow(FHandle, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// These defaults report the message as not handled.
bool TControl::HandleCommand(WORD) { return false; }
bool TControl::HandleNotify(NMHDR*, LRESULT&) { return false; }
bool TControl::HandleDrawItem(DRAWITEMSTRUCT*) { return false; }

// Walks up the parents to the first colour that is not clDefault; a chain left at clDefault to the
// top ends in clBtnFace.
TColor TControl::EffectiveColor() const {
    if (FColor != clDefault) return FColor;
    if (FParent) return FParent->EffectiveColor();
    return clBtnFace;
}

// System colours use the shared system brush; a custom colour's brush is cached and rebuilt only
// when the effective colour changes.
HBRUSH TControl::ColorBrush() {
    TColor color = EffectiveColor();
    if (color & clSystemColor) return GetSysColorBrush(static_cast<int>(color & 0xFF));
    if (!FBrush || FBrushColor != color) {
        FBrush.Reset(CreateSolidBrush(ColorToRGB(color)));
        FBrushColor = color;
    }
    return FBrush.Get();
}

// Sets text from the font colour and background from the effective colour, returning the brush
// that paints the rest.
HBRUSH TControl::HandleCtlColor(HDC dc) {
    SetTextColor(dc, ColorToRGB(FFont.Color));
    SetBkColor(dc, ColorToRGB(EffectiveColor()));
    return ColorBrush();
}

// ------------------------------------------------------------- TWinControl

RECT TWinControl::ClientRectPx() const {
    // Before creation the client area is an empty rectangle.
    RECT r{0, 0, 0, 0};
    if (FHandle) GetClientRect(FHandle, &r);
    return r;
}

// The control is positioned first so that children's alClient bounds read its new client area.
void TWinControl::ApplyLayout() {
    TControl::ApplyLayout();
    for (TControl* control : FControls) control->ApplyLayout();
}

// ------------------------------------------------------------------ TLabel

TLabel::TLabel(TControlHost& host, const TControlDef& def)
    : TControl(host, def), FAutoSize(def.Options & coAutoSize), FAlignment(def.Alignment) {}

// Labels never get WS_TABSTOP; the alignment picks the static style.
DWORD TLabel::Style() const {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    switch (FAlignment) {
        case TAlignment::taCenter: style |= SS_CENTER; break;
        case TAlignment::taRightJustify: style |= SS_RIGHT; break;
        default: style |= SS_LEFT; break;
    }
    return style;
}

// Measuring needs the font, which TControl::CreateHandle has just set.
void TLabel::CreateHandle(HWND parent) {
    TControl::CreateHandle(parent);
    AdjustBounds();
}

// For a 150-pixel-wide text at 144 DPI, FWidth becomes 100.
void TLabel::AdjustBounds() {
    if (!FAutoSize || !FHandle) return;
    SIZE size = TextExtent(FHandle, FFontHandle.Get(), FCaption, DT_EXPANDTABS | DT_SINGLELINE);
    // Kept at 96 DPI as the resource gives sizes; the left edge stays.
    FWidth = MulDiv(size.cx, 96, FHost.Dpi());
    FHeight = MulDiv(size.cy, 96, FHost.Dpi());
    // The measured pixel size is used directly, not Scale(FWidth), so no rounding is lost in the
    // round trip.
    SetWindowPos(FHandle, nullptr, Scale(FLeft), Scale(FTop), size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Re-measuring after the base layout lets the text size override the resource bounds.
void TLabel::ApplyLayout() {
    TControl::ApplyLayout();
    AdjustBounds();
}

// The caption is kept even before creation, when InitialText supplies it; the erasing invalidate
// clears any remains of a longer old text.
void TLabel::SetCaption(const std::wstring& value) {
    FCaption = value;
    if (!FHandle) return;
    SetWindowTextW(FHandle, FCaption.c_str());
    AdjustBounds();
    InvalidateRect(FHandle, nullptr, TRUE);
}

// ------------------------------------------------------------------- TEdit

TEdit::TEdit(TControlHost& host, const TControlDef& def) : TControl(host, def), FReadOnly(def.Options & coReadOnly) {
    // An edit left at clDefault uses the window colour instead of inheriting its parent's.
    if (FColor == clDefault) FColor = clWindow;
}

DWORD TEdit::Style() const {
    DWORD style = TControl::Style() | ES_AUTOHSCROLL | ES_LEFT;
    if (FReadOnly) style |= ES_READONLY;
    return style;
}

// The buffer has room for the terminator, then is cut to the count actually copied, since the
// reported length can exceed it.
std::wstring TEdit::Text() const {
    if (!FHandle) return {};
    int length = GetWindowTextLengthW(FHandle);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int got = GetWindowTextW(FHandle, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(got, 0)));
    return text;
}

// Before creation the text is dropped.
void TEdit::SetText(const std::wstring& value) {
    if (FHandle) SetWindowTextW(FHandle, value.c_str());
}

// ------------------------------------------------------------------- TMemo

TMemo::TMemo(TControlHost& host, const TControlDef& def) : TEdit(host, def), Lines(&FLinesStore) {}

// Built without TControl::Style, so WS_TABSTOP is added here; without ES_AUTOHSCROLL long lines
// wrap.
DWORD TMemo::Style() const {
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL |
                  ES_WANTRETURN | ES_LEFT;
    if (FReadOnly) style |= ES_READONLY;
    return style;
}

// Each change rewrites the memo's whole text from FLines.
void TMemoLines::Clear() {
    FLines.clear();
    Sync();
}

void TMemoLines::Add(const std::wstring& line) {
    FLines.push_back(line);
    Sync();
}

// Every line gets CR LF, the last included: {"a","b"} gives "a\r\nb\r\n", whereas Sync sends
// "a\r\nb".
std::wstring TMemoLines::Text() const {
    std::wstring text;
    for (const auto& line : FLines) text += line + L"\r\n";
    return text;
}

void TMemoLines::Sync() {
    std::wstring text;
    for (size_t i = 0; i < FLines.size(); ++i) {
        if (i) text += L"\r\n";
        text += FLines[i];
    }
    // Before the memo has a window the text is dropped, but FLines keeps the lines.
    FMemo.SetText(text);
}

// --------------------------------------------------------------- TCheckBox

TCheckBox::TCheckBox(TControlHost& host, const TControlDef& def)
    : TControl(host, def), FInitialChecked(def.Options & coChecked) {}

DWORD TCheckBox::Style() const { return TControl::Style() | BS_AUTOCHECKBOX; }

// The initial check state can only be set once the window exists.
void TCheckBox::CreateHandle(HWND parent) {
    TControl::CreateHandle(parent);
    SetChecked(FInitialChecked);
}

// An indeterminate state counts as unchecked.
bool TCheckBox::Checked() const { return FHandle && SendMessageW(FHandle, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void TCheckBox::SetChecked(bool value) {
    if (FHandle) SendMessageW(FHandle, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

// ----------------------------------------------------------------- TBitBtn

TBitBtn::TBitBtn(TControlHost& host, const TControlDef& def)
    : TControl(host, def), FDefault(def.Options & coDefault), FGlyph(def.Glyph) {}

// Owner drawing sends the parent WM_DRAWITEM, which reaches HandleDrawItem.
DWORD TBitBtn::Style() const { return TControl::Style() | BS_OWNERDRAW; }

void TBitBtn::CreateHandle(HWND parent) {
    TControl::CreateHandle(parent);
    // FGlyph points into the definition, so that glyph must outlive the button.
    if (FGlyph) FGlyphBitmap.Reset(CreateGlyphBitmap(*FGlyph));
}

void TBitBtn::Click() {
    if (OnClick) OnClick(this);
}

// Only BN_CLICKED is handled; other notifications return false.
bool TBitBtn::HandleCommand(WORD code) {
    if (code != BN_CLICKED) return false;
    Click();
    return true;
}

bool TBitBtn::HandleDrawItem(DRAWITEMSTRUCT* item) {
    HDC dc = item->hDC;
    RECT r = item->rcItem;
    bool pressed = item->itemState & ODS_SELECTED;
    bool disabled = item->itemState & ODS_DISABLED;
    bool focused = item->itemState & ODS_FOCUS;
    // A focused button is drawn as the default one.
    bool isDefault = FDefault || focused;

    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    // With a theme active the themed push button is drawn; otherwise a classic frame.
    TThemeData theme(IsThemeActive() ? OpenThemeData(FHandle, L"BUTTON") : nullptr);
    if (theme) {
        int state = disabled ? PBS_DISABLED : pressed ? PBS_PRESSED : isDefault ? PBS_DEFAULTED : PBS_NORMAL;
        DrawThemeBackground(theme.Get(), dc, BP_PUSHBUTTON, state, &r, nullptr);
    } else {
        if (isDefault) {
            FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(&r, -1, -1);
        }
        if (pressed) {
            FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
        } else {
            DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH);
        }
    }
    // The rectangle is restored because the classic path may have shrunk it.
    r = item->rcItem;
    int offset = pressed ? 1 : 0;

    // Glyph left of the text, the pair centred (margin -1, spacing 4).
    TSelectObject font(dc, FFontHandle.Get());
    RECT textRect{0, 0, 0, 0};
    DrawTextW(dc, FCaption.c_str(), -1, &textRect, DT_CALCRECT | DT_SINGLELINE);
    int glyph = FGlyph ? Scale(FGlyph->Width) : 0;
    int spacing = FGlyph && !FCaption.empty() ? Scale(4) : 0;
    int total = glyph + spacing + (textRect.right - textRect.left);
    // Centres glyph, spacing and text together: width 75, glyph 16, spacing 4 and text 40 give
    // total 60 and x = left + 8; the +1 rounds an odd remainder up.
    int x = r.left + ((r.right - r.left) - total + 1) / 2 + offset;
    int cy = r.top + (r.bottom - r.top) / 2 + offset;
    if (FGlyph && FGlyphBitmap) {
        // The second image is used for a disabled button only if the strip has one.
        int index = disabled && FGlyph->NumGlyphs > 1 ? 1 : 0;
        DrawGlyph(dc, FGlyphBitmap.Get(), *FGlyph, index, x, cy - Scale(FGlyph->Height) / 2, glyph);
    }
    RECT tr{x + glyph + spacing, r.top + offset, r.right, r.bottom + offset};
    SetBkMode(dc, TRANSPARENT);
    // Disabled text is embossed: a highlight copy one pixel down-right, then the shadow copy on
    // top.
    if (disabled) {
        OffsetRect(&tr, 1, 1);
        SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        DrawTextW(dc, FCaption.c_str(), -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
        OffsetRect(&tr, -1, -1);
        SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
    } else {
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    }
    DrawTextW(dc, FCaption.c_str(), -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    // The focus rectangle sits 4 pixels inside and is skipped when the item state asks to hide
    // focus rectangles.
    if (focused && !(item->itemState & ODS_NOFOCUSRECT)) {
        RECT fr = item->rcItem;
        InflateRect(&fr, -4, -4);
        DrawFocusRect(dc, &fr);
    }
    return true;
}

// --------------------------------------------------------------- TGroupBox

const wchar_t* TGroupBox::WindowClass() const { return kContainerClass; }

// The container window holds the children; the frame and caption are a separate BS_GROUPBOX child.
void TGroupBox::CreateHandle(HWND parent) {
    TControl::CreateHandle(parent);
    // The frame and caption: a system group box behind the controls.
    FFrame = CreateWindowExW(0, L"BUTTON", FCaption.c_str(), WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | BS_GROUPBOX,
                             0, 0, 0, 0, FHandle, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Only the object property is set, so lookups from the frame's window find the group box.
    SetPropW(FFrame, kControlProp, this);
    SendMessageW(FFrame, WM_SETFONT, reinterpret_cast<WPARAM>(FFontHandle.Get()), FALSE);
}

// The font is sent again since layout may follow a DPI change; HWND_BOTTOM keeps the frame behind
// the children, and it covers the whole box from 0,0.
void TGroupBox::ApplyLayout() {
    TControl::ApplyLayout();
    if (FFrame) {
        SendMessageW(FFrame, WM_SETFONT, reinterpret_cast<WPARAM>(FFontHandle.Get()), FALSE);
        RECT r = BoundsRect();
        SetWindowPos(FFrame, HWND_BOTTOM, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
    }
    for (TControl* control : FControls) control->ApplyLayout();
}

// Removes one line of caption height and a 2-pixel scaled margin: a 200x100 client with 13-pixel
// text at 96 DPI gives {2, 15, 198, 98}.
RECT TGroupBox::ClientRectPx() const {
    RECT r{0, 0, 0, 0};
    if (!FHandle) return r;
    GetClientRect(FHandle, &r);
    SIZE text = TextExtent(FHandle, FFontHandle.Get(), L"0", DT_SINGLELINE);
    r.top += text.cy;
    InflateRect(&r, -Scale(2), -Scale(2));
    return r;
}

// ------------------------------------------------------- TPageControl, sheet

const wchar_t* TTabSheet::WindowClass() const { return kContainerClass; }

// No WS_VISIBLE: sheets start hidden and ShowActive shows the active one.
DWORD TTabSheet::Style() const { return WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN; }

TPageControl* TTabSheet::PageControl() const { return dynamic_cast<TPageControl*>(FParent); }

// Returns -1 when the sheet's parent is not a page control or does not list it.
int TTabSheet::PageIndex() const {
    TPageControl* pages = PageControl();
    if (!pages) return -1;
    for (int i = 0; i < pages->PageCount(); ++i)
        if (pages->Pages(i) == this) return i;
    return -1;
}

// The sheet ignores its own bounds and fills the tab control's display area, which
// TabCtrl_AdjustRect derives from the client rectangle.
void TTabSheet::ApplyLayout() {
    if (!FHandle || !FParent) return;
    RECT r{0, 0, 0, 0};
    GetClientRect(FParent->Handle(), &r);
    TabCtrl_AdjustRect(FParent->Handle(), FALSE, &r);
    SetWindowPos(FHandle, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    for (TControl* control : FControls) control->ApplyLayout();
}

const wchar_t* TPageControl::WindowClass() const { return WC_TABCONTROLW; }

DWORD TPageControl::Style() const { return TControl::Style() | WS_CLIPCHILDREN; }

// Needs the page control's window; the tab is appended at index FPages.size(), from a local copy
// because pszText is non-const.
void TPageControl::AddPage(TTabSheet* sheet) {
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    std::wstring caption = sheet->Caption();
    item.pszText = caption.data();
    SendMessageW(FHandle, TCM_INSERTITEMW, FPages.size(), reinterpret_cast<LPARAM>(&item));
    FPages.push_back(sheet);
}

int TPageControl::PageCount() const { return static_cast<int>(FPages.size()); }
// at() throws for a bad index, whereas ActivePage returns null.
TTabSheet* TPageControl::Pages(int index) const { return FPages.at(static_cast<size_t>(index)); }
TTabSheet* TPageControl::ActivePage() const {
    return FActive >= 0 && FActive < PageCount() ? FPages[static_cast<size_t>(FActive)] : nullptr;
}

// Out-of-range indexes are ignored; TCM_SETCURSEL sends no TCN_SELCHANGE, so ShowActive is called
// here.
void TPageControl::SetActivePageIndex(int index) {
    if (index < 0 || index >= PageCount()) return;
    FActive = index;
    SendMessageW(FHandle, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    ShowActive();
}

// Inactive sheets are hidden first, then the active one is raised and shown without taking
// activation.
void TPageControl::ShowActive() {
    for (int i = 0; i < PageCount(); ++i) {
        HWND page = FPages[static_cast<size_t>(i)]->Handle();
        if (i != FActive) ShowWindow(page, SW_HIDE);
    }
    if (TTabSheet* page = ActivePage()) {
        SetWindowPos(page->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ShowWindow(page->Handle(), SW_SHOWNA);
    }
}

bool TPageControl::HandleNotify(NMHDR* header, LRESULT& result) {
    if (header->code == TCN_SELCHANGE) {
        // TCM_GETCURSEL gives -1 with no selection, and ActivePage then returns null, leaving
        // every sheet hidden.
        FActive = static_cast<int>(SendMessageW(FHandle, TCM_GETCURSEL, 0, 0));
        ShowActive();
        result = 0;
        return true;
    }
    return false;
}

// ------------------------------------------------------------ TProgressBar

const wchar_t* TProgressBar::WindowClass() const { return PROGRESS_CLASSW; }

void TProgressBar::CreateHandle(HWND parent) {
    TControl::CreateHandle(parent);
    // The range and position are sent once the window exists.
    Sync();
}

void TProgressBar::SetMax(std::int64_t value) {
    // A negative Max becomes 0.
    FMax = std::max<std::int64_t>(value, 0);
    Sync();
}

void TProgressBar::SetPosition(std::int64_t value) {
    // The position is clamped into 0..Max.
    FPosition = std::clamp<std::int64_t>(value, 0, FMax);
    Sync();
}

void TProgressBar::Sync() {
    if (!FHandle) return;
    int shift = 0;
    while ((FMax >> shift) > INT_MAX) ++shift;
    SendMessageW(FHandle, PBM_SETRANGE32, 0, static_cast<LPARAM>(FMax >> shift));
    SendMessageW(FHandle, PBM_SETPOS, static_cast<WPARAM>(FPosition >> shift), 0);
}

// -------------------------------------------------------------- TStatusBar

const wchar_t* TStatusBar::WindowClass() const { return STATUSCLASSNAMEW; }

DWORD TStatusBar::Style() const {
    // CCS_NOPARENTALIGN and CCS_NORESIZE stop the bar from placing itself, so ApplyLayout decides
    // its bounds.
    return WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER;
}

void TStatusBar::CreateHandle(HWND parent) {
    TControl::CreateHandle(parent);
    // Simple mode shows a single panel.
    SendMessageW(FHandle, SB_SIMPLE, TRUE, 0);
}

void TStatusBar::SetSimpleText(const std::wstring& value) {
    FSimpleText = value;
    if (FHandle) SendMessageW(FHandle, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(FSimpleText.c_str()));
}

// ----------------------------------------------------------------- TScreen

namespace {
// The one application-wide cursor state behind Screen.
TScreen ScreenObject;
}
TScreen* Screen = &ScreenObject;

void TScreen::SetCursor(TCursor value) {
    FCursor = value;
    // crDefault puts the arrow back at once.
    if (!ApplyCursor()) ::SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

bool TScreen::ApplyCursor() const {
    // crDefault returns false so the default WM_SETCURSOR handling picks the cursor; any other
    // value other than crHourGlass shows the arrow.
    if (FCursor == crDefault) return false;
    ::SetCursor(LoadCursorW(nullptr, FCursor == crHourGlass ? IDC_WAIT : IDC_ARROW));
    return true;
}

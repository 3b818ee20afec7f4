/*
 * Builds top-level windows and their controls from TFormDef data and runs the application's
 * message loop. TForm registers the window classes, creates its window with itself as the creation
 * parameter, and stores that pointer as a window property. FormProc and ContainerProc read the
 * property back to route messages to the owning object, and ReflectToChild passes child
 * notifications to the child's control. The TForm constructor creates every control in resource
 * order, sets the z-order from the tab order and sizes everything for the window's DPI.
 * RegisterHandler must be called before BindEvents resolves the resource's handler names.
 * TApplication keeps the forms, sends Tab and Enter through IsDialogMessageW, reports exceptions
 * in message boxes, and deletes the forms at the end.
 */
#include "Forms.h"

#include <commctrl.h>

#include <algorithm>

#include "CodePage.h"
#include "Exceptions.h"
#include "Handles.h"
#include "WindowProps.h"

namespace {

constexpr const wchar_t* kFormClass = L"TervastForm";

// Returns null for windows without the property, such as messages that arrive before WM_NCCREATE
// stores it.
TControl* ControlOf(HWND window) {
    return window ? static_cast<TControl*>(GetPropW(window, kControlProp)) : nullptr;
}

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForSystemFn = UINT(WINAPI*)();
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

template <class F>
F User32Function(const char* name) {
    // Resolves the export at run time. The result is null when the running user32 lacks it, and
    // callers then fall back to older calls.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

// Tries the window's own DPI, then the system DPI, then the screen's LOGPIXELSX, and finally 96.
int WindowDpi(HWND window) {
    static auto forWindow = User32Function<GetDpiForWindowFn>("GetDpiForWindow");
    static auto forSystem = User32Function<GetDpiForSystemFn>("GetDpiForSystem");
    UINT dpi = 0;
    if (window && forWindow) dpi = forWindow(window);
    if (!dpi && forSystem) dpi = forSystem();
    if (!dpi) {
        TWindowDC screen(nullptr);
        dpi = static_cast<UINT>(GetDeviceCaps(screen.Get(), LOGPIXELSX));
    }
    return dpi ? static_cast<int>(dpi) : 96;
}

// Messages that children send to their parent go back to the child's
// control object. True when handled.
bool ReflectToChild(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (message) {
        case WM_COMMAND: {
            // For control notifications, lParam is the child's handle and HIWORD(wParam) is the
            // notification code. Menu and accelerator commands carry no child handle and fall
            // through.
            TControl* control = ControlOf(reinterpret_cast<HWND>(lParam));
            if (control && control->HandleCommand(HIWORD(wParam))) {
                result = 0;
                return true;
            }
            return false;
        }
        case WM_NOTIFY: {
            auto* header = reinterpret_cast<NMHDR*>(lParam);
            TControl* control = ControlOf(header->hwndFrom);
            return control && control->HandleNotify(header, result);
        }
        case WM_DRAWITEM: {
            auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            TControl* control = ControlOf(item->hwndItem);
            if (control && control->HandleDrawItem(item)) {
                result = TRUE;
                return true;
            }
            return false;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN: {
            // Any control with an object answers with its own brush, and the brush handle is
            // returned as the message result.
            TControl* control = ControlOf(reinterpret_cast<HWND>(lParam));
            if (!control) return false;
            result = reinterpret_cast<LRESULT>(control->HandleCtlColor(reinterpret_cast<HDC>(wParam)));
            return true;
        }
        default:
            return false;
    }
}

LRESULT CALLBACK ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE is where lpCreateParams first arrives, so the property is set before any later
    // message is routed.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetPropW(window, kControlProp, create->lpCreateParams);
    }
    try {
        LRESULT result = 0;
        if (ReflectToChild(message, wParam, lParam, result)) return result;
        if (message == WM_ERASEBKGND) {
            TControl* self = ControlOf(window);
            if (self) {
                RECT r;
                GetClientRect(window, &r);
                FillRect(reinterpret_cast<HDC>(wParam), &r, self->HandleCtlColor(reinterpret_cast<HDC>(wParam)));
                return 1;
            }
        }
        if (message == WM_SETCURSOR && Screen->ApplyCursor()) return TRUE;
    } catch (...) {
        Application->HandleException();
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetPropW(window, kControlProp, create->lpCreateParams);
    }
    auto* form = dynamic_cast<TForm*>(ControlOf(window));
    // Until the property is set, messages get default processing. The dynamic_cast also returns
    // null for non-form controls.
    if (form) return form->WindowProc(window, message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterClasses() {
    // Runs once per process. Both classes share one struct: only the form class gets the MAINICON
    // resource, and the container class uses ContainerProc.
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    cls.style = CS_DBLCLKS;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.lpfnWndProc = FormProc;
    cls.lpszClassName = kFormClass;
    cls.hIcon = LoadIconW(cls.hInstance, L"MAINICON");
    RegisterClassExW(&cls);
    cls.hIcon = nullptr;
    cls.lpfnWndProc = ContainerProc;
    cls.lpszClassName = kContainerClass;
    RegisterClassExW(&cls);
}

std::unique_ptr<TControl> MakeControl(TForm& form, const TControlDef& def) {
    switch (def.Kind) {
        case TControlKind::Label: return std::make_unique<TLabel>(form, def);
        case TControlKind::Edit: return std::make_unique<TEdit>(form, def);
        case TControlKind::Memo: return std::make_unique<TMemo>(form, def);
        case TControlKind::CheckBox: return std::make_unique<TCheckBox>(form, def);
        case TControlKind::BitBtn: return std::make_unique<TBitBtn>(form, def);
        case TControlKind::GroupBox: return std::make_unique<TGroupBox>(form, def);
        case TControlKind::PageControl: return std::make_unique<TPageControl>(form, def);
        case TControlKind::TabSheet: return std::make_unique<TTabSheet>(form, def);
        case TControlKind::ProgressBar: return std::make_unique<TProgressBar>(form, def);
        case TControlKind::StatusBar: return std::make_unique<TStatusBar>(form, def);
    }
    // Reached only for kinds outside the cases above.
    throw Exception(FormatText(L"コントロール %s の種類が不明です", {def.Name}));
}

// Children in tab order (controls without one after), as z-order.
void OrderChildren(TWinControl& parent) {
    std::vector<TControl*> children = parent.Controls();
    // Controls with a negative tab order sort last, and the stable sort keeps resource order among
    // equal values. Tab orders 2, 0, -1, 1 become 0, 1, 2, -1.
    std::stable_sort(children.begin(), children.end(), [](TControl* a, TControl* b) {
        int ta = a->TabOrder() < 0 ? INT_MAX : a->TabOrder();
        int tb = b->TabOrder() < 0 ? INT_MAX : b->TabOrder();
        return ta < tb;
    });
    HWND after = HWND_TOP;
    for (TControl* child : children) {
        // Tab sheets are skipped and keep their z-order.
        if (dynamic_cast<TTabSheet*>(child)) continue;
        // Each child goes right after the previous one, starting at HWND_TOP. The lowest tab order
        // ends up on top, which is the order GetNextDlgTabItem walks.
        SetWindowPos(child->Handle(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        after = child->Handle();
    }
}

}  // namespace

// ------------------------------------------------------------------- TForm

TForm::TForm(const TFormDef& def)
    : TWinControl(*this, def.Name, def.Caption, def.ClientWidth, def.ClientHeight, def.Color, def.Font), FDef(def) {
    RegisterClasses();
    // Each form created after the main form is owned by it. The first form has no owner and so may
    // get WS_EX_APPWINDOW in ExStyle.
    if (TForm* main = Application->MainForm()) FOwnerWindow = main->Handle();
    CreateHandle(FOwnerWindow);
    BuildControls();
}

TForm::~TForm() {
    HWND window = FHandle;
    // Controls are destroyed before the window. The window is destroyed only if it still exists,
    // after the MarkWindow from CreateHandle is undone.
    FOwned.clear();
    if (window && IsWindow(window)) {
        UnmarkWindow(window);
        DestroyWindow(window);
    }
    FHandle = nullptr;
}

const wchar_t* TForm::WindowClass() const { return kFormClass; }

DWORD TForm::Style() const {
    DWORD style = WS_CLIPCHILDREN;
    switch (FDef.BorderStyle) {
        case TFormBorderStyle::bsDialog: style |= WS_POPUP | WS_CAPTION | DS_MODALFRAME; break;
        case TFormBorderStyle::bsSingle: style |= WS_OVERLAPPED | WS_CAPTION; break;
        case TFormBorderStyle::bsSizeable: style |= WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME; break;
        case TFormBorderStyle::bsNone: style |= WS_POPUP; break;
    }
    // Borderless windows never get a system menu. Dialog frames get a system menu without minimize
    // or maximize boxes.
    if (FDef.BorderStyle != TFormBorderStyle::bsNone && (FDef.BorderIcons & biSystemMenu)) {
        style |= WS_SYSMENU;
        if (FDef.BorderStyle != TFormBorderStyle::bsDialog) {
            if (FDef.BorderIcons & biMinimize) style |= WS_MINIMIZEBOX;
            if (FDef.BorderIcons & biMaximize) style |= WS_MAXIMIZEBOX;
        }
    }
    return style;
}

DWORD TForm::ExStyle() const {
    // WS_EX_CONTROLPARENT lets dialog Tab navigation enter nested containers.
    DWORD ex = WS_EX_CONTROLPARENT;
    if (FDef.BorderStyle == TFormBorderStyle::bsDialog) ex |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
    if (FDef.FormStyle == TFormStyle::fsStayOnTop) ex |= WS_EX_TOPMOST;
    if (!FOwnerWindow && Application->MainFormOnTaskBar) ex |= WS_EX_APPWINDOW;
    return ex;
}

void TForm::CreateHandle(HWND owner) {
    std::wstring caption = InitialText();
    // The 100 by 100 size is replaced by Relayout below. Passing this as the creation parameter is
    // what lets FormProc find the object.
    FHandle = CreateWindowExW(ExStyle(), WindowClass(), caption.c_str(), Style(), CW_USEDEFAULT, CW_USEDEFAULT,
                              100, 100, owner, nullptr, GetModuleHandleW(nullptr), static_cast<TControl*>(this));
    if (!FHandle) throw Exception(FormatText(L"ウィンドウ %s を作成できません", {FName}));
    // The DPI is read only after creation, because a window's DPI depends on its monitor.
    FDpi = WindowDpi(FHandle);
    MarkWindow(FHandle, this, FName);
    if (FDef.BorderStyle == TFormBorderStyle::bsDialog) {
        // A dialog frame has no icon in its caption.
        SendMessageW(FHandle, WM_SETICON, ICON_SMALL, 0);
        SendMessageW(FHandle, WM_SETICON, ICON_BIG, 0);
    }
    FontChanged();
    Relayout(FDpi);
}

void TForm::BuildControls() {
    // A parent must come earlier in the resource than its children, or an exception names the
    // missing order. Each control is inserted into its parent before its handle is created under
    // the parent's handle. It moves into FOwned only at the end of its step, so a throw frees it.
    for (size_t i = 0; i < FDef.ControlCount; ++i) {
        const TControlDef& def = FDef.Controls[i];
        auto control = MakeControl(*this, def);
        TWinControl* parent = this;
        if (def.Parent) {
            parent = dynamic_cast<TWinControl*>(FindControl(def.Parent));
            if (!parent)
                throw Exception(FormatText(L"ウィンドウ %s のフォーム リソースに、コントロール %s の親 %s が子より前にありません",
                                           {FName, def.Name, def.Parent}));
        }
        control->SetParent(parent);
        parent->InsertControl(control.get());
        control->CreateHandle(parent->Handle());
        if (auto* sheet = dynamic_cast<TTabSheet*>(control.get())) {
            if (auto* pages = dynamic_cast<TPageControl*>(parent)) pages->AddPage(sheet);
        }
        FOwned.push_back(std::move(control));
    }
    // Containers are ordered first, then the form's own children.
    for (auto& control : FOwned) {
        if (auto* container = dynamic_cast<TWinControl*>(control.get())) OrderChildren(*container);
    }
    OrderChildren(*this);
    Relayout(FDpi);
    // Every tab sheet flagged coActivePage, or already its control's active page, is made active.
    // Each call overrides the previous one, so the last qualifying sheet in the resource wins.
    for (size_t i = 0; i < FDef.ControlCount; ++i) {
        if (FDef.Controls[i].Kind != TControlKind::TabSheet) continue;
        auto* sheet = dynamic_cast<TTabSheet*>(FindControl(FDef.Controls[i].Name));
        if (sheet && sheet->PageControl() &&
            ((FDef.Controls[i].Options & coActivePage) || sheet->PageControl()->ActivePage() == sheet)) {
            sheet->PageControl()->SetActivePageIndex(sheet->PageIndex());
        }
    }
}

void TForm::Relayout(int dpi) {
    FDpi = dpi;
    // Resource sizes are for 96 pixels per inch, so they are scaled here; FDpi is set first.
    RECT r{0, 0, Scale(FDef.ClientWidth), Scale(FDef.ClientHeight)};
    static auto adjust = User32Function<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi");
    DWORD style = static_cast<DWORD>(GetWindowLongW(FHandle, GWL_STYLE));
    DWORD ex = static_cast<DWORD>(GetWindowLongW(FHandle, GWL_EXSTYLE));
    // The DPI-aware adjustment is used when the export exists and succeeds. Otherwise the plain
    // call adds frame sizes for the system DPI. Only the size changes; SWP_NOMOVE keeps the
    // position.
    if (!adjust || !adjust(&r, style, FALSE, ex, static_cast<UINT>(dpi))) AdjustWindowRectEx(&r, style, FALSE, ex);
    SetWindowPos(FHandle, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    FontChanged();
    // Fonts are refreshed for every owned control, but layout runs only on the form's direct
    // children.
    for (auto& control : FOwned) control->FontChanged();
    for (TControl* control : FControls) control->ApplyLayout();
}

// Registering a name again replaces the earlier handler.
void TForm::RegisterHandler(const std::wstring& name, TNotifyEvent handler) { FHandlers[name] = std::move(handler); }

// Must run after all handlers are registered. A missing name throws, and a null name yields an
// empty handler. OnClick is bound only on TBitBtn controls and ignored on other kinds.
void TForm::BindEvents() {
    auto handler = [this](const wchar_t* name) -> TNotifyEvent {
        if (!name) return {};
        auto found = FHandlers.find(name);
        if (found == FHandlers.end())
            throw Exception(FormatText(L"ウィンドウ %s のフォーム リソースが指すハンドラ %s が登録されていません",
                                       {FName, name}));
        return found->second;
    };
    OnCreate = handler(FDef.OnCreate);
    OnDestroy = handler(FDef.OnDestroy);
    for (size_t i = 0; i < FDef.ControlCount; ++i) {
        const TControlDef& def = FDef.Controls[i];
        if (!def.OnClick) continue;
        if (auto* button = dynamic_cast<TBitBtn*>(FindControl(def.Name))) button->OnClick = handler(def.OnClick);
    }
}

TControl* TForm::FindControl(const std::wstring& name) const {
    // A linear search of owned controls that excludes the form itself. With duplicate names the
    // first one in resource order wins.
    for (const auto& control : FOwned)
        if (control->Name() == name) return control.get();
    return nullptr;
}

// Always throws. The message tells apart a control that exists with the wrong type from one that
// is missing.
void TForm::ThrowLacking(const std::wstring& name) const {
    if (FindControl(name))
        throw Exception(FormatText(L"ウィンドウ %s のコントロール %s は求める種類ではありません", {FName, name}));
    throw Exception(FormatText(L"ウィンドウ %s のフォーム リソースにコントロール %s がありません", {FName, name}));
}

TControl* TForm::ControlById(int id) const {
    for (const auto& control : FOwned)
        if (control->ControlId() == id) return control.get();
    return nullptr;
}

// Returns the first visible default button in resource order, or 0 when there is none. DM_GETDEFID
// then reports no default.
int TForm::DefaultButtonId() const {
    for (const auto& control : FOwned) {
        auto* button = dynamic_cast<TBitBtn*>(control.get());
        // A default button on a hidden page cannot be pressed by Enter.
        if (button && button->Default() && IsWindowVisible(button->Handle())) return button->ControlId();
    }
    return 0;
}

std::wstring TForm::Caption() const {
    int length = GetWindowTextLengthW(FHandle);
    // The extra character holds the terminator. The string is then cut to the length actually
    // copied.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(FHandle, text.data(), length + 1)));
    return text;
}

void TForm::Place() {
    RECT window;
    GetWindowRect(FHandle, &window);
    int width = window.right - window.left;
    int height = window.bottom - window.top;
    // The work area comes from the owner's monitor, or from this window's own monitor when it has
    // no owner.
    HMONITOR monitor = MonitorFromWindow(FOwnerWindow ? FOwnerWindow : FHandle, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(monitor, &info);
    RECT area = info.rcWork;
    int x = window.left, y = window.top;
    if (FDef.Position == TPosition::poScreenCenter) {
        // A 600-pixel-wide window in a work area from 0 to 1920 gets x = 0 + (1920 - 600) / 2 =
        // 660.
        x = area.left + (area.right - area.left - width) / 2;
        y = area.top + (area.bottom - area.top - height) / 2;
    } else if (FDef.Position == TPosition::poOwnerFormCenter) {
        RECT owner = area;
        // Centering uses the main form's rectangle, or the work area when this is the main form.
        // The result is clamped to the work area's top-left corner so the caption stays reachable.
        if (TForm* main = Application->MainForm(); main && main != this) GetWindowRect(main->Handle(), &owner);
        x = owner.left + (owner.right - owner.left - width) / 2;
        y = owner.top + (owner.bottom - owner.top - height) / 2;
        x = std::max<int>(x, area.left);
        y = std::max<int>(y, area.top);
    }
    SetWindowPos(FHandle, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // poDesigned keeps the CW_USEDEFAULT position. FPlaced makes placement happen only on the
    // first Show.
    FPlaced = true;
}

void TForm::Show() {
    if (!FPlaced) Place();
    ShowWindow(FHandle, SW_SHOWNORMAL);
    // The first control in tab order takes the focus, as the window's
    // active control would.
    HWND focus = GetFocus();
    // Focus is moved only when it lies outside this window, so a control that already has focus
    // keeps it.
    if (!focus || (focus != FHandle && !IsChild(FHandle, focus))) {
        if (HWND first = GetNextDlgTabItem(FHandle, nullptr, FALSE)) ::SetFocus(first);
    }
    // The topmost position is applied again on each Show.
    if (FDef.FormStyle == TFormStyle::fsStayOnTop)
        SetWindowPos(FHandle, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void TForm::Hide() { ShowWindow(FHandle, SW_HIDE); }

void TForm::Close() {
    // Closing the main form ends the application. Other forms are only hidden, not destroyed.
    if (Application->MainForm() == this) Application->Terminate();
    Hide();
}

bool TForm::Visible() const { return FHandle && IsWindowVisible(FHandle); }

void TForm::DoCreate() { RunHandler(OnCreate); }

void TForm::DoDestroy() { RunHandler(OnDestroy); }

// An empty handler is skipped. Exceptions from a handler are reported and do not propagate.
void TForm::RunHandler(const TNotifyEvent& handler) {
    if (!handler) return;
    try {
        handler(this);
    } catch (...) {
        Application->HandleException(this);
    }
}

LRESULT TForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        LRESULT result = 0;
        if (ReflectToChild(message, wParam, lParam, result)) return result;
        switch (message) {
            case WM_COMMAND:
                // Reached when no child control handled the command, such as Enter sending the
                // default button's id. Disabled controls are not clicked.
                if (HIWORD(wParam) == BN_CLICKED) {
                    // Enter on the window: the default button, found by its id.
                    if (TControl* control = ControlById(LOWORD(wParam)); control && control->Enabled()) {
                        control->HandleCommand(BN_CLICKED);
                        return 0;
                    }
                }
                break;
            case DM_GETDEFID:
                // Returns the id from DefaultButtonId with DC_HASDEFID, which dialog handling uses
                // for Enter.
                if (int id = DefaultButtonId()) return MAKELRESULT(id, DC_HASDEFID);
                return 0;
            case WM_ERASEBKGND: {
                RECT r;
                GetClientRect(window, &r);
                FillRect(reinterpret_cast<HDC>(wParam), &r, ColorBrush());
                return 1;
            }
            case WM_SETCURSOR:
                if (Screen->ApplyCursor()) return TRUE;
                break;
            // Returning 0 keeps default processing from destroying the window, so Close decides
            // whether the form hides or the application ends.
            case WM_CLOSE:
                if (OnClose) OnClose(this);
                Close();
                return 0;
            // HIWORD(wParam) is the new DPI. After relayout, the suggested rectangle from lParam
            // sets both the final position and size.
            case WM_DPICHANGED: {
                auto* suggested = reinterpret_cast<RECT*>(lParam);
                Relayout(HIWORD(wParam));
                SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                             suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
                return 0;
            }
            default:
                break;
        }
    } catch (...) {
        Application->HandleException(this);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// ------------------------------------------------------------ TApplication

namespace {
// A single static application object, reached through the Application pointer.
TApplication ApplicationObject;
}
TApplication* Application = &ApplicationObject;

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX init{};
    init.dwSize = sizeof(init);
    // Registers the common control classes that tabs, progress bars and status bars need; this
    // must happen before forms create them.
    init.dwICC = ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_PROGRESS_CLASS | ICC_BAR_CLASSES;
    InitCommonControlsEx(&init);
}

void TApplication::AddForm(TForm* form) { FForms.push_back(form); }

void TApplication::Terminate() {
    // Posts WM_QUIT only once, even if Terminate is called again.
    if (!FTerminated) PostQuitMessage(0);
    FTerminated = true;
}

void TApplication::Run() {
    if (TForm* main = MainForm()) main->Show();
    MSG msg;
    // GetMessageW returns 0 on WM_QUIT and -1 on error, and either ends the loop.
    while (!FTerminated || PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got <= 0) break;
        // Tab and Enter work in our windows as in dialogs.
        HWND top = GetAncestor(msg.hwnd, GA_ROOT);
        bool dialog = false;
        for (TForm* form : FForms)
            if (top && form->Handle() == top && IsDialogMessageW(top, &msg)) dialog = true;
        if (dialog) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    FTerminated = true;
}

std::wstring TApplication::Title() const {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A return value equal to the buffer size means the path was cut short, so the buffer is
        // doubled and the call repeated.
        DWORD got = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (got < path.size()) {
            path.resize(got);
            break;
        }
        path.resize(path.size() * 2);
    }
    size_t slash = path.find_last_of(L"\\/:");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // Cuts the name at its first dot and lowercases all letters after the first.
    // "C:\Tools\MYTOOL.EXE" gives "Mytool".
    name = name.substr(0, name.find(L'.'));
    if (name.size() > 1) CharLowerBuffW(name.data() + 1, static_cast<DWORD>(name.size() - 1));
    return name;
}

std::wstring WithFullStop(const std::wstring& message) {
    // Appends a period only when the last character's code is above '.'. "Failed" becomes
    // "Failed.", while "Done!" is unchanged because '!' sorts below '.'.
    if (!message.empty() && message.back() > L'.') return message + L".";
    return message;
}

std::wstring TApplication::ExceptionMessage(const std::exception& error) {
    if (auto* own = dynamic_cast<const Exception*>(&error)) return own->Message();
    // Other standard exceptions have their what() text decoded as UTF-8.
    return FromUtf8(error.what());
}

void TApplication::ShowException(const std::wstring& message) {
    HWND owner = GetActiveWindow();
    bool ours = false;
    // The active window is used as the owner only when it is one of this application's visible
    // forms. Otherwise the visible main form is used, and with neither the box is task-modal.
    for (TForm* form : FForms)
        if (owner && form->Handle() == owner && form->Visible()) ours = true;
    if (!ours) {
        owner = nullptr;
        if (TForm* main = MainForm(); main && main->Visible()) owner = main->Handle();
    }
    UINT flags = MB_OK | MB_ICONERROR | (owner ? MB_APPLMODAL : MB_TASKMODAL);
    MessageBoxW(owner, WithFullStop(message).c_str(), Title().c_str(), flags);
}

void TApplication::HandleException(TObject*) {
    try {
        // Rethrows the exception being handled, so this must be called from inside a catch block.
        // With no active exception, std::terminate is called.
        throw;
    } catch (const std::exception& error) {
        ShowException(ExceptionMessage(error));
    } catch (...) {
        ShowException(L"不明な例外が発生しました");
    }
}

void TApplication::DestroyForms() {
    // Destruction handlers first, the main window's last; then the windows.
    for (auto it = FForms.rbegin(); it != FForms.rend(); ++it) (*it)->DoDestroy();
    while (!FForms.empty()) {
        TForm* form = FForms.back();
        FForms.pop_back();
        delete form;
    }
}

// Returns 0 after body and DestroyForms finish. Any exception shows an unowned error box and
// returns 1.
int RunApplication(void (*body)()) {
    try {
        body();
        Application->DestroyForms();
        return 0;
    } catch (...) {
        std::wstring message;
        try {
            throw;
        } catch (const std::exception& error) {
            message = TApplication::ExceptionMessage(error);
        } catch (...) {
            message = L"不明な例外が発生しました";
        }
        MessageBoxW(nullptr, WithFullStop(message).c_str(), L"アプリケーション エラー",
                    MB_OK | MB_ICONERROR | MB_TASKMODAL);
        return 1;
    }
}

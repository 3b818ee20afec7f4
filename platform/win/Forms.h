// Windows built from form resources, and the application object: the thin
// stand-in for a framework's TForm and TApplication.
#pragma once

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Controls.h"
#include "FormResource.h"

// The host of its controls: they take the window's DPI, font and ids.
class TForm : public TWinControl, public TControlHost {
public:
    // Creates the window (hidden) and every control of the form resource.
    // The derived class then binds its fields (Control) and events.
    explicit TForm(const TFormDef& def);
    ~TForm() override;

    std::wstring Caption() const;
    // Shows the window (not modal), placed by the resource's Position the
    // first time.
    void Show();
    // Hides the window; closing the main window ends the message loop.
    void Close();
    void Hide();
    bool Visible() const;
    // The window this one is owned by (the main window for every later form).
    HWND Owner() const { return FOwnerWindow; }
    int Dpi() const override { return FDpi; }
    const TFontDef& DefaultFont() const override { return FDef.Font; }
    int NextControlId() override { return ++FLastId; }

    // The control of the given name; nullptr when missing.
    TControl* FindControl(const std::wstring& name) const;
    // The same, of the given class; raises an error that names the control
    // when it is missing or of another class.
    template <class T>
    T* Control(const std::wstring& name) const {
        if (auto* control = dynamic_cast<T*>(FindControl(name))) return control;
        ThrowLacking(name);
    }
    // Keeps a non-visual component alive as long as the window (the
    // window owns it); returns it.
    template <class T>
    T* Own(std::shared_ptr<T> component) {
        FComponents.push_back(component);
        return component.get();
    }

    // Event handlers by the names the resource uses (OnClick = L"...").
    void RegisterHandler(const std::wstring& name, TNotifyEvent handler);
    TNotifyEvent OnCreate;
    TNotifyEvent OnDestroy;
    // A close request reached the window (WM_CLOSE: Alt+F4, its close button,
    // another program); runs before the window is closed.
    TNotifyEvent OnClose;

    // Called by the application object: the creation handler after the
    // constructor, the destruction handler before destruction. Exceptions
    // of the handlers go to Application->HandleException.
    void DoCreate();
    void DoDestroy();

    // Layer internals.
    void CreateHandle(HWND parent) override;
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    TControl* ControlById(int id) const;
    int DefaultButtonId() const;

protected:
    // Binds the resource's handler names after the derived constructor
    // registered them; call at the end of the derived constructor.
    void BindEvents();
    const wchar_t* WindowClass() const override;
    DWORD Style() const override;
    DWORD ExStyle() const override;
    std::wstring InitialText() const override { return FDef.Caption; }

private:
    [[noreturn]] void ThrowLacking(const std::wstring& name) const;
    void RunHandler(const TNotifyEvent& handler);
    void BuildControls();
    void Place();
    void Relayout(int dpi);
    const TFormDef& FDef;
    std::vector<std::unique_ptr<TControl>> FOwned;
    std::vector<std::shared_ptr<void>> FComponents;
    std::map<std::wstring, TNotifyEvent> FHandlers;
    HWND FOwnerWindow = nullptr;
    int FLastId = 100;
    int FDpi = 96;
    bool FPlaced = false;
};

class TApplication {
public:
    // Common controls, DPI awareness of the thread.
    void Initialize();
    // The main window gets its own task-bar button (and the application's
    // hidden window none).
    bool MainFormOnTaskBar = false;

    // Creates a window: the variable receives it before its creation
    // handler runs; the first window created is the main window.
    template <class T>
    void CreateForm(T*& reference) {
        reference = new T();
        AddForm(reference);
        reference->DoCreate();
    }

    // Shows the main window and dispatches messages until it is closed.
    void Run();
    // Ends the message loop.
    void Terminate();

    TForm* MainForm() const { return FForms.empty() ? nullptr : FForms.front(); }
    // The executable's file name up to its first ".", every character after
    // the first in lower case (the platform's default title).
    std::wstring Title() const;

    // The default exception handler: the current exception (call inside a
    // catch block) in an error box; see ShowException.
    void HandleException(TObject* sender = nullptr);
    // Error box (error icon, OK) captioned with Title(): the message, with
    // "." added when its last character's code is above that of ".".
    void ShowException(const std::wstring& message);
    // Text of an exception (Exception::Message(), or what() as UTF-8).
    static std::wstring ExceptionMessage(const std::exception& error);

    // Destroys the windows, the main window last; their destruction
    // handlers run first (the ordinary end of the program).
    void DestroyForms();

private:
    void AddForm(TForm* form);
    std::vector<TForm*> FForms;
    bool FTerminated = false;
};
extern TApplication* Application;

// The message-dot rule of the default handler.
std::wstring WithFullStop(const std::wstring& message);

// The program's main routine runs inside this: 0 at the ordinary end; an
// exception that escapes it is shown in a task-modal error box and gives 1.
int RunApplication(void (*body)());

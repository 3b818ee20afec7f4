// Names the layer's units share for their windows; not for code outside the
// layer. The test driver reads kNameProp by its text from another process.
#pragma once

#include <windows.h>

#include <string>

class TControl;

// The control object of a window.
inline constexpr const wchar_t* kControlProp = L"TervastControl";
// The component name as a global atom, so that a test driver in another
// process can find the window.
inline constexpr const wchar_t* kNameProp = L"TervastName";
// The window class of pages and group boxes, registered with the form's.
inline constexpr const wchar_t* kContainerClass = L"TervastContainer";

// Ties the window to its control object and marks it with the name.
void MarkWindow(HWND window, TControl* control, const std::wstring& name);
// Undoes MarkWindow, before the object goes: later messages of the window
// find no object.
void UnmarkWindow(HWND window);

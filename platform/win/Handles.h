// Owners of Win32 handles: each closes its handle exactly once, on every way
// out of the scope or object that holds it.
//
//   TKernelHandle file(CreateFileW(...));      // CloseHandle
//   if (!file) ... GetLastError() ...          // still the call's own error
//   TFindHandle search(FindFirstFileW(...));   // FindClose
//   TGdiObject<HFONT> font(CreateFontW(...));  // DeleteObject
//   TWindowDC dc(window);                      // GetDC ... ReleaseDC
//   TSelectObject keep(dc.Get(), font.Get());  // the old object selected again
#pragma once

#include <windows.h>
#include <uxtheme.h>

#include <utility>

// Traits: Type; Empty(), the value that holds nothing; IsEmpty(value), also
// true for the other value a failed call gives; Close(value).
template <class Traits>
class TUniqueHandle {
public:
    using Type = typename Traits::Type;

    TUniqueHandle() noexcept = default;
    explicit TUniqueHandle(Type value) noexcept : FValue(value) {}
    ~TUniqueHandle() { Reset(); }
    TUniqueHandle(TUniqueHandle&& other) noexcept : FValue(other.Release()) {}
    TUniqueHandle& operator=(TUniqueHandle&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }
    TUniqueHandle(const TUniqueHandle&) = delete;
    TUniqueHandle& operator=(const TUniqueHandle&) = delete;

    Type Get() const noexcept { return FValue; }
    explicit operator bool() const noexcept { return !Traits::IsEmpty(FValue); }
    // Closes what it holds and takes the new value.
    void Reset(Type value = Traits::Empty()) noexcept {
        Type old = std::exchange(FValue, value);
        if (!Traits::IsEmpty(old)) Traits::Close(old);
    }
    // Gives the value up without closing it.
    Type Release() noexcept { return std::exchange(FValue, Traits::Empty()); }

private:
    Type FValue = Traits::Empty();
};

// Handles of kernel objects and of searches: a failed call gives null or
// INVALID_HANDLE_VALUE, depending on the function.
template <auto CloseFunction>
struct TKernelTraits {
    using Type = HANDLE;
    static Type Empty() noexcept { return nullptr; }
    static bool IsEmpty(Type value) noexcept { return value == nullptr || value == INVALID_HANDLE_VALUE; }
    static void Close(Type value) noexcept { CloseFunction(value); }
};
// Files, processes, threads.
using TKernelHandle = TUniqueHandle<TKernelTraits<CloseHandle>>;
// A directory search of FindFirstFileW.
using TFindHandle = TUniqueHandle<TKernelTraits<FindClose>>;

// Handles that are null when a call fails.
template <class T, auto CloseFunction>
struct TNullableTraits {
    using Type = T;
    static Type Empty() noexcept { return nullptr; }
    static bool IsEmpty(Type value) noexcept { return value == nullptr; }
    static void Close(Type value) noexcept { CloseFunction(value); }
};
// A font, brush or bitmap that we created. It must not be selected into a
// device context when it goes.
template <class T>
using TGdiObject = TUniqueHandle<TNullableTraits<T, DeleteObject>>;
// A memory device context of CreateCompatibleDC.
using TMemoryDC = TUniqueHandle<TNullableTraits<HDC, DeleteDC>>;
// Theme data of OpenThemeData.
using TThemeData = TUniqueHandle<TNullableTraits<HTHEME, CloseThemeData>>;

// The device context of a window (of the screen for null), given back to
// that window.
class TWindowDC {
public:
    explicit TWindowDC(HWND window) noexcept : FWindow(window), FDC(GetDC(window)) {}
    ~TWindowDC() {
        if (FDC) ReleaseDC(FWindow, FDC);
    }
    TWindowDC(const TWindowDC&) = delete;
    TWindowDC& operator=(const TWindowDC&) = delete;

    HDC Get() const noexcept { return FDC; }

private:
    HWND FWindow;
    HDC FDC;
};

// Selects an object into a device context and the one it replaced back again.
class TSelectObject {
public:
    TSelectObject(HDC dc, HGDIOBJ object) noexcept : FDC(dc), FOld(SelectObject(dc, object)) {}
    ~TSelectObject() {
        if (FOld) SelectObject(FDC, FOld);
    }
    TSelectObject(const TSelectObject&) = delete;
    TSelectObject& operator=(const TSelectObject&) = delete;

private:
    HDC FDC;
    HGDIOBJ FOld;
};

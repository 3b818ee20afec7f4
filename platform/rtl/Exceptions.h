// Exception hierarchy shared by the run-time pieces and the ZIP code.
// Messages are held as system text (UTF-16 on Windows, wide natively);
// what() gives the same message in UTF-8.
#pragma once

#include <exception>
#include <initializer_list>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::wstring message);
    const std::wstring& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.c_str(); }

private:
    std::wstring FMessage;
    std::string FUtf8;
};

#define RTL_EXCEPTION(Name, Base)                                   \
    class Name : public Base {                                      \
    public:                                                         \
        explicit Name(std::wstring message) : Base(std::move(message)) {} \
    }

RTL_EXCEPTION(EStreamError, Exception);
RTL_EXCEPTION(EFileStreamError, EStreamError);
RTL_EXCEPTION(EFOpenError, EFileStreamError);
RTL_EXCEPTION(EFCreateError, EFileStreamError);
RTL_EXCEPTION(EReadError, EStreamError);
RTL_EXCEPTION(EWriteError, EStreamError);
RTL_EXCEPTION(EListError, Exception);
RTL_EXCEPTION(EArgumentException, Exception);
RTL_EXCEPTION(EArgumentOutOfRangeException, EArgumentException);
RTL_EXCEPTION(EInOutError, Exception);
RTL_EXCEPTION(EDirectoryNotFoundException, EInOutError);
RTL_EXCEPTION(EFileNotFoundException, EInOutError);
RTL_EXCEPTION(EPathTooLongException, EInOutError);
RTL_EXCEPTION(EIniFileException, Exception);
RTL_EXCEPTION(EZipException, Exception);

#undef RTL_EXCEPTION

// Fixed texts of the run-time library.
namespace rtl_msg {
inline constexpr const wchar_t* ReadError = L"ストリームからの読み取りエラー";
inline constexpr const wchar_t* WriteError = L"ストリームへの書き込みエラー";
inline constexpr const wchar_t* ListItemNotFound = L"項目が見つかりません";
inline constexpr const wchar_t* ArgumentOutOfRange = L"引数が範囲外です";
inline constexpr const wchar_t* InvalidPathChars = L"パスに無効な文字が含まれています";
inline constexpr const wchar_t* PathNotFound = L"指定されたパスが見つかりません";
inline constexpr const wchar_t* DriveNotFound = L"ドライブが見つかりません";
inline constexpr const wchar_t* CreateError = L"ファイル \"%s\" を作成できません。%s";
}  // namespace rtl_msg

// Replaces each "%s" of the pattern, in order, by the arguments.
std::wstring FormatText(const std::wstring& pattern, std::initializer_list<std::wstring> args);

#include "TargetWait.h"

#include <windows.h>

#include "Exceptions.h"
#include "Handles.h"
#include "SysUtilsWin.h"

namespace {

constexpr unsigned RetryPauseMs = 250;

// A running executable refuses deletion with "access denied" too; it still
// opens for DELETE access, which a file we have no right to delete does not.
void CheckDeletable(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        throw Exception(FormatText(L"%s は読み取り専用のため置き換えられません", {path}));
    }
    TKernelHandle file(CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file && GetLastError() == ERROR_ACCESS_DENIED) {
        throw Exception(FormatText(L"%s を削除する権限がありません", {path}));
    }
}

}  // namespace

void DeleteWhenReleased(const std::wstring& Executable, const TWaitPause& Pause) {
    bool checked = false;
    while (FileExists(Executable)) {
        if (DeleteFileW(Executable.c_str())) {
            break;
        }
        if (!checked) {
            CheckDeletable(Executable);
            checked = true;
        }
        if (!Pause(RetryPauseMs)) {
            throw Exception(L"アプリの終了待ちを中止しました");
        }
    }
}

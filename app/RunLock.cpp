#include "RunLock.h"

#include <windows.h>

#include "Exceptions.h"
#include "FileSystem.h"

namespace {
constexpr const wchar_t* kRunLockName = L"_Tervast.lock";
}  // namespace

TRunLock::TRunLock(const std::wstring& Folder) : FFileName(IncludeTrailingDelimiter(Folder) + kRunLockName) {
    // No sharing: every other open fails while we hold it, whichever path it
    // takes. A file left by a crash opens again, so it never blocks a run.
    FFile.Reset(CreateFileW(FFileName.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (FFile) return;
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) {
        throw Exception(FormatText(L"このツールのフォルダ %s では別のバージョンアップが実行中です。"
                                   L"それが終わってから開始してください",
                                   {Folder}));
    }
    throw Exception(FormatText(L"バージョンアップを開始できません。ロックファイル %s を作成できません: %s",
                               {FFileName, SysErrorMessage(static_cast<int>(error))}));
}

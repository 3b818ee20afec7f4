#include "RunLock.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "Exceptions.h"
#include "FileNameRules.h"
#include "FileSystem.h"
#include "SysUtilsWin.h"

namespace {

// The mutex's name for the folder, the same for each of its spellings.
std::wstring RunLockName(const std::wstring& Folder) {
    // A full path may be longer than a mutex's name may be: its hash stands for it.
    const std::wstring key = FileNameKey(FullLongPathName(Folder));
    uint64_t hash = 14695981039346656037ull;  // FNV-1a, 64 bits
    for (wchar_t c : key) {
        hash ^= static_cast<uint16_t>(c);
        hash *= 1099511628211ull;
    }
    wchar_t name[64];
    std::swprintf(name, 64, L"Tervast.Run.%016llx", static_cast<unsigned long long>(hash));
    return name;
}

}  // namespace

TRunLock::TRunLock(const std::wstring& Folder) {
    // Global: another user's instance on the same folder counts too; when its
    // mutex refuses us access, that instance is running.
    const std::wstring name = L"Global\\" + RunLockName(Folder);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    const DWORD error = GetLastError();
    FMutex.Reset(mutex);
    if (FMutex && error != ERROR_ALREADY_EXISTS) return;
    FMutex.Reset();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) {
        throw Exception(FormatText(L"このツールのフォルダ %s では別のバージョンアップが実行中です。"
                                   L"それが終わってから開始してください",
                                   {Folder}));
    }
    throw Exception(FormatText(L"バージョンアップの実行を登録できません: %s", {SysErrorMessage(static_cast<int>(error))}));
}

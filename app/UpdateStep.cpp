#include "UpdateStep.h"

#include <windows.h>

#include "Exceptions.h"
#include "Forms.h"
#include "HeldRelease.h"
#include "LaunchApplication.h"
#include "ScopeExit.h"
#include "TargetRestore.h"
#include "TargetWait.h"
#include "kvlib.h"

namespace {

// "a.dll、b.dat ほか 3 個": the names given, then how many more.
std::wstring NameList(const std::vector<std::wstring>& files, size_t count) {
    std::wstring list;
    for (size_t i = 0; i < files.size(); ++i) {
        if (i > 0) list += L"、";
        list += files[i];
    }
    if (count > files.size()) list += FormatText(L" ほか %s 個", {std::to_wstring(count - files.size())});
    return list;
}

// The way back: writes the old executable again from this run's backup and
// starts it as a completed run would, so that the user is where the run
// began. The error that ends the run says what was done.
// Others: what the run may have left new besides the executable.
[[noreturn]] void RestoreAndFail(const std::wstring& message, const std::wstring& others,
                                 const TReplacement& replacement, const TStartTarget& start) {
    const std::wstring& backupArchive = replacement.BackupArchive;
    const std::wstring& target = replacement.Target;
    if (backupArchive.empty()) throw Exception(message);
    try {
        RestoreFromBackup(backupArchive, target);
    } catch (const std::exception& error) {
        throw Exception(message + L"\n" +
                        FormatText(L"バックアップ %s から元のモジュールを復元できませんでした: %s",
                                   {backupArchive, TApplication::ExceptionMessage(error)}));
    }
    std::wstring report = message + L"\n" + FormatText(L"元のモジュールをバックアップ %s から復元しました", {backupArchive});
    if (!others.empty()) report += L"\n" + others;
    try {
        start(target);
    } catch (const std::exception& error) {
        throw Exception(report + L"\n" + FormatText(L"復元した %s も起動できませんでした: %s",
                                                    {target, TApplication::ExceptionMessage(error)}));
    }
    throw Exception(report + L"\n" + FormatText(L"復元した %s を起動しました", {target}));
}

}  // namespace

void StartUpdatedTarget(const std::wstring& Executable) {
    LaunchApplication(Executable, L"", UpdatedApplicationTitle);
}

void WaitForExitAndExtract(const TReplacement& Replacement, THeldRelease& Release, TRunScreen& Screen,
                           const TStartTarget& Start) {
    const std::vector<std::wstring>& others = Replacement.OtherFiles;
    const size_t count = Replacement.OtherFileCount;
    const std::wstring areNew = others.empty() ? L"" : L"次のファイルは新しい版のままです: " + NameList(others, count);

    const std::wstring& target = Replacement.Target;
    const std::wstring displayName = CleanVersionString(GetVersionInfoString(target, vkFileDescription));

    Screen.ShowWaitMessage(L"モジュールを更新します", displayName, L"を終了してください");
    {
        TScopeExit hide([&Screen] { Screen.HideWaitMessage(); });
        DeleteWhenReleased(target, [&Screen](unsigned milliseconds) { return Screen.Pause(milliseconds); });
    }

    Screen.SetStatus(L"最新モジュールを解凍しています...");
    try {
        Release.Unpack(Replacement.Folder, Replacement.Checked);
    } catch (const std::exception& error) {
        // A failed unpacking left the folder as it was, or its own error
        // names the files already new.
        RestoreAndFail(TApplication::ExceptionMessage(error), L"", Replacement, Start);
    }
    Release.Delete();

    try {
        Start(target);
    } catch (const std::exception& error) {
        RestoreAndFail(TApplication::ExceptionMessage(error) + L"\n" +
                           FormatText(L"リリースの新しい %s は起動できません", {target}),
                       areNew, Replacement, Start);
    }
}

// What a run of the real tool refuses, end to end under Wine with a running
// target and the local HTTPS test server: releases that would write what
// Windows cannot create or what the run itself needs, a second run in the
// same folder (under any spelling of it), a release address that would go
// out as plain HTTP.
#include <algorithm>
#include <filesystem>

#include "CaseNames.h"
#include "FileSystem.h"
#include "Files.h"
#include "http_test_support.h"
#include "update_run_support.h"

namespace {

// Every file and folder below the folder, by its path below it in UTF-8;
// folders end with '\'.
void AddBelow(const std::wstring& folder, const std::wstring& prefix, std::set<std::string>& names) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            names.insert(ToUtf8(prefix + name + L"\\"));
            AddBelow(folder + L"\\" + name, prefix + name + L"\\", names);
        } else {
            names.insert(ToUtf8(prefix + name));
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

std::set<std::string> NamesBelow(const std::wstring& folder) {
    std::set<std::string> names;
    AddBelow(folder, L"", names);
    return names;
}

int Gets(const std::wstring& release) {
    int gets = 0;
    for (const auto& line : ServerLog(ToUtf8(release))) gets += line.at(0) == "GET";
    return gets;
}

// A release that holds the new target and, besides it, files that the
// check refuses. In names, "{archive}" stands for the downloaded archive's
// name and "{today}" for this run's date stamp.
struct RefusalCase {
    const char* Name;
    std::vector<std::wstring> Entries;
    std::wstring Named;  // what the error must name
    std::wstring Existing = {};  // a file in the tool's folder before the run
    friend void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.Name; }
};

class RefusedRelease : public UpdateRun, public testing::WithParamInterface<RefusalCase> {
protected:
    std::wstring Expand(std::wstring text) const {
        for (const auto& [mark, value] : {std::pair<std::wstring, std::wstring>{L"{archive}", Release},
                                          std::pair<std::wstring, std::wstring>{L"{today}", Today()}}) {
            for (size_t at; (at = text.find(mark)) != std::wstring::npos;) text.replace(at, mark.size(), value);
        }
        return text;
    }
};

TEST_P(RefusedRelease, EndsBeforeTheWaitWithNothingOfItWritten) {
    const std::wstring data = Root / L"data.txt";
    WriteBytes(data, "data of the release");
    std::vector<std::pair<std::wstring, std::wstring>> entries{{L"target.exe", fixture_exe::new_target}};
    for (const std::wstring& name : GetParam().Entries) entries.emplace_back(Expand(name), data);
    Publish(entries);
    const std::string toolBytes = ReadBytes(Tool);
    const std::wstring& existing = GetParam().Existing;
    if (!existing.empty()) WriteBytes(AppDir + L"\\" + existing, "in the way");
    auto target = StartTarget();
    TTool tool(Tool, Target);
    tool.Start();

    const std::wstring text = tool.ErrorBox();
    const std::wstring downloaded = AppDir + L"\\" + Release;
    EXPECT_TRUE(text.starts_with(L"ダウンロードしたリリース " + ReleaseAddress() + L" は使えません: ")) << ToUtf8(text);
    EXPECT_NE(text.find(Expand(GetParam().Named)), std::wstring::npos) << ToUtf8(text);
    EXPECT_NE(text.find(L"アプリには手を付けていません"), std::wstring::npos) << ToUtf8(text);
    // Ended before the wait: a wait would still go on, the target running.
    EXPECT_FALSE(IsShown(FindWindowW(nullptr, kMessageTitle)));
    EXPECT_TRUE(target->Running());
    EXPECT_EQ(ReadBytes(Target), OldTarget);
    EXPECT_EQ(ReadBytes(Tool), toolBytes);
    EXPECT_FALSE(IsFile(downloaded)) << "the download stays";
    EXPECT_EQ(EntryBytes(TodaysBackup(), L"target.exe"), OldTarget);
    std::set<std::string> expected{"_Tervast.ini", "_Tervast64.exe", "korvane_bkup\\",
                                   ToUtf8(L"korvane_bkup\\" + Today() + L"_01.zip"), "target.exe"};
    if (!existing.empty()) {
        expected.insert(ToUtf8(existing));
        EXPECT_EQ(ReadBytes(AppDir + L"\\" + existing), "in the way");
    }
    EXPECT_EQ(NamesBelow(AppDir), expected) << "nothing of the release may be written";
    EXPECT_TRUE(IsWindowEnabled(tool.Named(L"bbtnStart"))) << "the tool must be idle again";
    EXPECT_EQ(tool.Close(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Check, RefusedRelease,
    testing::Values(
        // Names Windows cannot create.
        RefusalCase{"ForbiddenCharacter", {L"a*b.txt"}, L"a*b.txt"},
        RefusalCase{"DeviceName", {L"NUL.txt"}, L"NUL.txt"},
        RefusalCase{"DeviceNameAsAFolder", {L"sub/CON/a.txt"}, L"sub/CON/a.txt"},
        RefusalCase{"ConsoleInput", {L"CONIN$"}, L"CONIN$"},
        RefusalCase{"ConsoleOutputWithAnExtension", {L"bin/CONOUT$.txt"}, L"bin/CONOUT$.txt"},
        RefusalCase{"FolderEndingInASpace", {L"dir /x.txt"}, L"dir /x.txt"},
        RefusalCase{"FolderEndingInADot", {L"dir./x.txt"}, L"dir./x.txt"},
        // Under Wine the short name of LongApplication.dll.
        // The form of a short name Windows gives LongApplication.dll.
        RefusalCase{"ShortNameAlias", {L"LongApplication.dll", L"LONGAP~1.DLL"}, L"LONGAP~1.DLL"},
        // Wine would create it; the tool, not long-path aware, could not on Windows.
        RefusalCase{"LongerThanMaxPath",
                    {L"deep/" + std::wstring(120, L'd') + L"/" + std::wstring(120, L'e') + L".txt"},
                    L"deep/" + std::wstring(120, L'd') + L"/" + std::wstring(120, L'e') + L".txt"},
        // Files the run itself needs.
        RefusalCase{"ToolExecutable", {L"_Tervast64.exe"}, L"_Tervast64.exe はこのツールの実行ファイル"},
        RefusalCase{"ToolExecutableAsAFolder", {L"_Tervast64.exe/"}, L"_Tervast64.exe はこのツールの実行ファイル"},
        RefusalCase{"FolderInTheBackupFolder", {L"korvane_bkup/x/"}, L"korvane_bkup\\x はバックアップフォルダ"},
        // What stands in the tool's folder.
        RefusalCase{"FolderEntryWhereAFileStands", {L"logs/"}, L"フォルダ logs を作る場所にはファイル", L"logs"},
        RefusalCase{"DownloadedArchive", {L"{archive}"}, L"{archive} はダウンロードしたリリース自身"},
        RefusalCase{"ThisRunsBackup", {L"korvane_bkup/{today}_01.zip"},
                    L"korvane_bkup\\{today}_01.zip はこの実行のバックアップ"},
        RefusalCase{"RunLock", {L"_Tervast.lock"}, L"_Tervast.lock はこの実行のロックファイル"}),
    CaseName());

// The tool turns "HTTP:" into "https:" as it does "http:": the release comes
// over TLS.
TEST_F(UpdateRun, UpperCaseHttpAddressReachesTheHttpsServer) {
    Scheme = L"HTTP";
    Install(L"upper", L"target.exe", fixture_exe::japanese);
    PublishNewTarget();
    TTool tool(Tool, Target);
    EXPECT_EQ(ToUtf8(WindowText(tool.Named(L"editAutoupdateFileURL"))),
              ToUtf8(ServerBase() + L"/static/" + Release));
    tool.Start();
    ExpectCompleted(tool);
    const auto log = ServerLog(ToUtf8(Release));
    EXPECT_EQ(Gets(Release), 1);
    for (const auto& line : log) EXPECT_EQ(line.at(5), "https") << line.at(0);
}

// A second instance in the same folder, however it spells the folder,
// cannot start a run while one waits for the target, nor after it completed
// until that process has ended: it makes no backup and downloads nothing,
// and the first run completes. The tool is installed in the folder that the
// folder_spellings fixture makes reachable through a drive letter and a
// symbolic link.
struct SecondSpellingCase {
    const char* Name;
    const wchar_t* SpelledAs;  // what stands for the fixture's folder
    friend void PrintTo(const SecondSpellingCase& c, std::ostream* out) { *out << c.Name; }
};

class SecondInstance : public UpdateRun, public testing::WithParamInterface<SecondSpellingCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::create_directories(ToFsPath(InstallRoot())));
        UpdateRun::SetUp();
    }
    std::wstring InstallRoot() const override { return FInstallRoot; }
    std::wstring Spelled(const std::wstring& path) const {
        const std::wstring folder = TERVAST_SPELLED;
        return GetParam().SpelledAs + path.substr(folder.size());
    }

private:
    const std::wstring FInstallRoot = std::wstring(TERVAST_SPELLED) + L"\\runs\\" + FromUtf8(UniqueTag());
};

TEST_P(SecondInstance, IsRefusedBeforeItsBackup) {
    PublishNewTarget();
    TWaitingRun run(*this);
    TTool second(Spelled(Tool), Spelled(Target));
    const std::wstring refusal = L"このツールのフォルダ " + Spelled(AppDir) +
                                 L"\\ では別のバージョンアップが実行中です。それが終わってから開始してください.";
    second.Start();
    EXPECT_EQ(ToUtf8(second.ErrorBox()), ToUtf8(refusal));
    EXPECT_EQ(ZipNames(BackupFolder()), (std::set<std::wstring>{Today() + L"_01.zip"})) << "a second backup";
    EXPECT_FALSE(IsFolder(AppDir + L"\\$$$_process_bkup_"));
    EXPECT_EQ(Gets(Release), 1) << "a second download";
    EXPECT_TRUE(run.Target->Running());

    run.CloseTarget();
    ASSERT_TRUE(run.Tool.WaitStatus(kFinalStatus)) << ToUtf8(run.Tool.Status());
    // The completed run ends its process 4 s after this status.
    second.Start();
    EXPECT_EQ(ToUtf8(second.ErrorBox()), ToUtf8(refusal));
    ExpectCompleted(run.Tool);
    EXPECT_FALSE(IsFile(AppDir + L"\\_Tervast.lock")) << "the lock outlives its process";
    EXPECT_EQ(ZipNames(BackupFolder()), (std::set<std::wstring>{Today() + L"_01.zip"})) << "a second backup";
    EXPECT_EQ(Gets(Release), 1) << "a second download";
    EXPECT_TRUE(IsWindowEnabled(second.Named(L"bbtnStart")));
    EXPECT_EQ(second.Close(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Lock, SecondInstance,
                         testing::Values(SecondSpellingCase{"SameSpelling", TERVAST_SPELLED},
                                         SecondSpellingCase{"ThroughADriveLetter", TERVAST_SPELLED_DRIVE},
                                         SecondSpellingCase{"ThroughASymbolicLink", TERVAST_SPELLED_LINK}),
                         CaseName());

}  // namespace

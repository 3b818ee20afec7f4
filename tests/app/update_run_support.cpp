/*
 * Shared helpers for whole update runs: date stamps, version strings, archive entries, window
 * closing and the settings file. TTool starts the tool on a target and finds its main window,
 * which its other methods read and post to. UpdateRun::SetUp installs the tool and a fixture
 * target below a temporary folder; Install must run before Publish, StartTarget or TWaitingRun,
 * since it sets AppDir, Target and Release. TWaitingRun starts the target, then the tool, presses
 * start and waits for the message window, so CloseTarget is what lets the run go on. TearDown
 * closes any old or new target windows left.
 */
#include "update_run_support.h"

#include <algorithm>

#include "Files.h"
#include "Texts.h"
#include "ZipSJIS.h"
#include "http_test_support.h"

std::wstring DayStamp() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t stamp[8];
    // %02u pads each part to two digits, so month 3 gives "03"; six digits and the terminator fit
    // the eight wide chars.
    swprintf(stamp, 8, L"%02u%02u%02u", now.wYear % 100, now.wMonth, now.wDay);
    return stamp;
}

std::wstring VersionOf(const std::wstring& file, TVersionInfoKey key) {
    std::wstring value = GetVersionInfoString(file, key);
    // Removes every U+0000, not only a trailing one.
    std::erase(value, L'\0');
    return value;
}

std::set<std::wstring> ZipNames(const std::wstring& folder) {
    std::vector<std::wstring> names;
    ListFilesByMask(names, folder, L"*.zip");
    return {names.begin(), names.end()};
}

std::string EntryBytes(const std::wstring& archive, const std::wstring& name) {
    TZipFile zip;
    zip.Open(archive, zmRead);
    TBytes bytes;
    zip.Read(name, bytes);
    return {bytes.begin(), bytes.end()};
}

void CloseAll(const std::wstring& title) {
    // At most 20 rounds; the wait's result is ignored, so a window still open after 5s is posted
    // to again next round.
    for (int i = 0; i < 20; ++i) {
        HWND window = FindWindowW(nullptr, title.c_str());
        if (!window) return;
        PostClose(window);
        WaitUntil([window] { return !IsWindow(window); }, 5s);
    }
}

std::string SettingsFile(const std::wstring& count) {
    return Utf16FileBytes(L"[作業環境]\r\n世代管理機能を有効にする=1\r\nバックアップ先フォルダ名=korvane_bkup\r\n"
                          L"世代管理機能カウント数=" + count + L"\r\n");
}

TTool::TTool(const std::wstring& exe, const std::wstring& target)
    : Process(exe, Quoted(target)), Main(WaitForWindow(Process, kMainTitle)) {}

bool TTool::WaitStatus(const std::wstring& text, std::chrono::milliseconds timeout) const {
    return WaitUntil([&] { return Status() == text; }, timeout);
}

std::wstring TTool::ErrorBox() const {
    // Waits up to 30s; pressing OK is what lets the tool go idle.
    HWND box = WaitForMessageBox(Process, kErrorCaption, 30s);
    std::wstring text = MessageBoxText(box);
    CloseBox(box);
    return text;
}

DWORD TTool::Close() {
    PostClose(Main);
    return Process.WaitExit();
}

void UpdateRun::SetUp() {
    DayAtStart = DayStamp();
    Install(L"app", L"target.exe", fixture_exe::japanese);
}

void UpdateRun::TearDown() {
    CloseAll(kNewTitle);
    CloseAll(kOldTitle);
}

void UpdateRun::Install(const std::wstring& subfolder, const std::wstring& targetName, const wchar_t* fixture,
                        TVersionStrings strings) {
    AppDir = InstallRoot() + L"\\" + subfolder;
    // The result is unchecked, so a folder that already exists is reused.
    CreateDirectoryW(AppDir.c_str(), nullptr);
    Tool = AppDir + L"\\_Tervast64.exe";
    Target = AppDir + L"\\" + targetName;
    // A unique name per test, so no test downloads another's release.
    Release = L"release_" + FromUtf8(UniqueTag()) + L".zip";
    ASSERT_TRUE(CopyFileW(TERVAST_TOOL_EXE, Tool.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(fixture, Target.c_str(), FALSE));
    // The tool turns "http:" into "https:", which reaches the TLS listener.
    strings.emplace_back(L"InternalName", Scheme + L"://localhost:" + std::to_wstring(ServerPort("https")) + L"/" +
                                              Route + L"/" + Release);
    SetVersionStrings(Target, strings);
    // Read after the version strings are written, so it holds the target as installed.
    OldTarget = ReadBytes(Target);
    WriteBytes(AppDir + L"\\_Tervast.ini", SettingsFile(L"5"));
}

void UpdateRun::SetReleaseAddress(const std::wstring& pathAndQuery) {
    // Writing the resource changes the target's bytes, so the snapshot is taken again.
    SetVersionStrings(Target, {{L"InternalName", L"https://localhost:" + std::to_wstring(ServerPort("https")) + pathAndQuery}});
    OldTarget = ReadBytes(Target);
}

std::wstring UpdateRun::Published() const { return ServerStateDir() + L"\\static\\" + Release; }

std::wstring UpdateRun::ReleaseAddress() const { return ServerBase() + L"/" + Route + L"/" + Release; }

void UpdateRun::Publish(const std::vector<std::pair<std::wstring, std::wstring>>& entries) {
    TZipFile zip;
    zip.Open(Published(), zmWrite);
    // Each pair is the name inside the archive, then the file whose bytes it takes.
    for (const auto& [name, source] : entries) zip.Add(source, name);
    zip.Close();
}

void UpdateRun::PublishNewTarget() { Publish({{TargetFileName(), fixture_exe::new_target}}); }

// With no backslash, npos + 1 wraps to 0 and the whole path is returned.
std::wstring UpdateRun::TargetFileName() const { return Target.substr(Target.find_last_of(L'\\') + 1); }

std::unique_ptr<TProcess> UpdateRun::StartTarget() {
    auto process = std::make_unique<TProcess>(Target, L"");
    WaitForWindow(*process, kOldTitle);
    return process;
}

std::vector<std::wstring> UpdateRun::MessageLines(const TTool& tool) const {
    HWND message = WaitForWindow(tool.Process, kMessageTitle);
    return {WindowText(Control(message, L"lblMessage1")), WindowText(Control(message, L"lblMessage2")),
            WindowText(Control(message, L"lblMessage3"))};
}

void UpdateRun::ExpectCompleted(TTool& tool) const {
    ASSERT_TRUE(tool.WaitStatus(kFinalStatus)) << ToUtf8(tool.Status());
    // The assertion returns at once if the final status never shows, skipping the checks below.
    EXPECT_EQ(tool.Process.WaitExit(15s), 0u);
    EXPECT_EQ(VersionOf(Target, vkFileVersion), L"2.0.0.0");
    EXPECT_TRUE(WaitUntil([] { return FindWindowW(nullptr, kNewTitle.c_str()) != nullptr; }))
        << "the new target was not started";
}

// Target is declared before Tool, so the target runs before the tool starts; MessageLines is
// called only to wait for the message window.
UpdateRun::TWaitingRun::TWaitingRun(UpdateRun& test) : Target(test.StartTarget()), Tool(test.Tool, test.Target) {
    Tool.Start();
    test.MessageLines(Tool);
}

void UpdateRun::TWaitingRun::CloseTarget() const { PostClose(FindTopWindow(Target->Id(), kOldTitle)); }

std::wstring UpdateRun::Today() const {
    const std::wstring now = DayStamp();
    // After midnight, a backup named with the start day and "_" shows the run ended before it;
    // otherwise the new day is used.
    if (now == DayAtStart) return now;
    for (const std::wstring& name : ZipNames(BackupFolder()))
        if (name.starts_with(DayAtStart + L"_")) return DayAtStart;
    return now;
}

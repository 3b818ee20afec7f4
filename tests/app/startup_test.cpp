// The tool starts: start-up exits, settings file, release address.
// Drives the real _Tervast64.exe under Wine; each case runs a copy of the
// exe in a temporary folder of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "CaseNames.h"
#include "Driver.h"
#include "Files.h"
#include "FixturePaths.h"
#include "Forms.h"
#include "HttpsOnly.h"
#include "SysUtilsWin.h"
#include "TempFolder.h"
#include "Texts.h"
#include "Unit1.h"
#include "VersionResource.h"
#include "kvlib.h"

namespace {

// Titles the driver finds windows by; kAppTitle is the caption of the tool's own information and
// error boxes, such as the failed version read and the settings file that cannot be written.
constexpr const wchar_t* kMainTitle = L"自動バージョンアップ";
constexpr const wchar_t* kAppTitle = L"_tervast64";
// The section and the three keys the tool stores its settings under; ReadIni and the ini texts the
// tests write use these same names.
constexpr const wchar_t* kSection = L"作業環境";
constexpr const wchar_t* kKey1 = L"世代管理機能を有効にする";
constexpr const wchar_t* kKey2 = L"バックアップ先フォルダ名";
constexpr const wchar_t* kKey3 = L"世代管理機能カウント数";
constexpr const wchar_t* kNoAddress = L"このアプリには最新アプリ場所の情報がありません";

// A copy of the tool in a folder of its own.
struct ToolCase {
    // Folder is declared before Exe and Ini because members are built in the order they are
    // declared, and both paths are built from it.
    TTempFolder Folder;
    std::wstring Exe = Folder / L"_Tervast64.exe";
    std::wstring Ini = Folder / L"_Tervast.ini";

    ToolCase() {
        // FALSE lets the copy overwrite; a failed copy throws before any process starts, so the
        // case fails as a driver error, not as a tool fault.
        if (!CopyFileW(TERVAST_TOOL_EXE, Exe.c_str(), FALSE)) throw TDriverError("cannot copy the tool");
    }
    // A target with this release address (a copy of a fixture).
    std::wstring Target(const std::wstring& internalName, const wchar_t* fixture = fixture_exe::japanese) {
        // Each call writes target.exe again, so only the last target made in a case is on disk.
        std::wstring target = Folder / L"target.exe";
        if (!CopyFileW(fixture, target.c_str(), FALSE)) throw TDriverError("cannot copy the fixture");
        // The tool reads InternalName as the release address, so this one field chooses the
        // address a case starts with.
        SetVersionStrings(target, {{L"InternalName", internalName}});
        return target;
    }
    // A target whose address leads nowhere quickly (nothing listens there).
    std::wstring Target() { return Target(L"http://127.0.0.1:9/release/app.zip"); }

    // Tests write the settings file themselves to set up what the tool reads at start;
    // Utf16FileBytes turns the text into the bytes that are written.
    void WriteIni(const std::wstring& text) { WriteBytes(Ini, Utf16FileBytes(text)); }
    std::wstring ReadIni(const wchar_t* key) const {
        wchar_t buffer[4096];
        // The "<missing>" default tells an absent key from an empty value, which
        // EmptyKeyGivesAnEmptyFieldAndOddCountsStay needs. got counts the characters copied, so a
        // value longer than the buffer comes back cut.
        DWORD got = GetPrivateProfileStringW(kSection, key, L"<missing>", buffer, 4096, Ini.c_str());
        return std::wstring(buffer, got);
    }
};

// Waits for the main window; the server query of the start may show its
// information box first (nothing listens at the address): it is closed.
HWND OpenMainWindow(const TProcess& process) {
    HWND main = nullptr;
    // Each poll presses any information box away and ends once the main window shows or the
    // process has ended; without the press the box would keep the main window from opening.
    bool ok = WaitUntil([&] {
        main = FindTopWindow(process.Id(), kMainTitle);
        if (main) return true;
        if (HWND box = FindTopWindow(process.Id(), L"情報", kMessageBoxClass)) PressButton(box);
        return !process.Running();
    });
    // Either a timeout or a process that ended without its window lands here; every top window's
    // title and box text goes into the error so the failure shows what the tool showed instead.
    if (!ok || !main) {
        std::string shown;
        for (HWND window : TopWindows(process.Id()))
            shown += " \"" + ToUtf8(WindowText(window)) + "\": " + ToUtf8(MessageBoxText(window));
        throw TDriverError("the main window did not open; shown:" + shown);
    }
    return main;
}

// Closes the main window and returns the exit code.
DWORD CloseMain(TProcess& process, HWND main) {
    // Settings are written when the window closes, so ini reads are only valid after this returns.
    PostClose(main);
    return process.WaitExit();
}

// Runs the tool on the target, reads the three settings controls, closes.
struct Loaded {
    bool Checked;
    std::wstring Folder, Count;
};
// The target's address has no listener, so the server query fails fast. The three controls are
// read before the close, and every caller checks the exit code through the EXPECT here.
Loaded LoadWith(ToolCase& tool) {
    TProcess process(tool.Exe, Quoted(tool.Target()));
    HWND main = OpenMainWindow(process);
    Loaded result{IsChecked(Control(main, L"ckSedaiFunction")), WindowText(Control(main, L"editBkupDirName")),
                  WindowText(Control(main, L"editSedaiFunctionCount"))};
    EXPECT_EQ(CloseMain(process, main), 0u);
    return result;
}

// ------------------------------------------------------------ start-up exits

struct ExitCase {
    // Arguments is used only when InternalName is null; cases that give an InternalName leave it
    // empty and get a quoted target path instead.
    const char* Name;
    std::wstring Arguments;
    const wchar_t* Caption;
    const wchar_t* Text;
    // When given, the argument is a target with this release address.
    const wchar_t* InternalName = nullptr;
};

// Lets gtest print the case by its name rather than its bytes.
void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.Name; }

class StartupExit : public testing::TestWithParam<ExitCase> {};

TEST_P(StartupExit, ShowsOneBoxAndEndsWithZeroWritingNothing) {
    const ExitCase& c = GetParam();
    ToolCase tool;
    // Either a target built with the given address is passed, or the raw argument text as it
    // stands.
    TProcess process(tool.Exe, c.InternalName ? Quoted(tool.Target(c.InternalName)) : c.Arguments);
    HWND box = WaitForMessageBox(process, c.Caption);
    EXPECT_EQ(ToUtf8(MessageBoxText(box)), ToUtf8(c.Text));
    // Only this box: neither window of the tool is shown.
    for (HWND window : TopWindows(process.Id())) EXPECT_EQ(window, box) << ToUtf8(WindowText(window));
    CloseBox(box);
    EXPECT_EQ(process.WaitExit(), 0u);
    // No settings file: these exits end before the tool stores its settings.
    EXPECT_FALSE(IsFile(tool.Ini));
}

// "" is read as an empty argument, the same as none (ParamStrOf gives "" for it). A missing file
// and targets with no usable InternalName share kNoAddress. The scheme cases are refused because
// only http and https pass, and http is turned into https first.
INSTANTIATE_TEST_SUITE_P(
    Exits, StartupExit,
    testing::Values(ExitCase{"NoArgument", L"", L"警告", L"引数がありません"},
                    ExitCase{"EmptyQuoted", L"\"\"", L"警告", L"引数がありません"},
                    ExitCase{"MissingFile", L"\"C:\\no such folder\\missing.exe\"", L"エラー", kNoAddress},
                    ExitCase{"NoVersionResource", Quoted(fixture_exe::no_version), L"エラー", kNoAddress},
                    ExitCase{"InternalNameOnlyInSecondTranslation", Quoted(fixture_exe::second_translation),
                             L"エラー", kNoAddress},
                    ExitCase{"InternalNameOfNulsOnly", Quoted(fixture_exe::nul_name), L"エラー", kNoAddress},
                    // Only https fetches a release.
                    ExitCase{"FtpAddress", L"", L"エラー",
                             L"最新アプリ場所 ftp://127.0.0.1:9/app.zip は https のアドレスではありません",
                             L"ftp://127.0.0.1:9/app.zip"},
                    ExitCase{"FileAddress", L"", L"エラー",
                             L"最新アプリ場所 file:///C:/app.zip は https のアドレスではありません",
                             L"file:///C:/app.zip"},
                    ExitCase{"LookalikeScheme", L"", L"エラー",
                             L"最新アプリ場所 httpx://127.0.0.1:9/app.zip は https のアドレスではありません",
                             L"httpx://127.0.0.1:9/app.zip"},
                    ExitCase{"NoScheme", L"", L"エラー",
                             L"最新アプリ場所 127.0.0.1/app.zip は https のアドレスではありません",
                             L"127.0.0.1/app.zip"}),
    CaseName());

TEST(Startup, NoAddressLeavesAnExistingSettingsFileUnchanged) {
    ToolCase tool;
    tool.WriteIni(L"[作業環境]\r\n世代管理機能を有効にする=0\r\nバックアップ先フォルダ名=x\r\n");
    std::string before = ReadBytes(tool.Ini);
    // The start ends at the missing address, so the settings file that is already there must keep
    // its bytes.
    TProcess process(tool.Exe, Quoted(fixture_exe::no_version));
    CloseBox(WaitForMessageBox(process, L"エラー"));
    EXPECT_EQ(process.WaitExit(), 0u);
    EXPECT_EQ(ReadBytes(tool.Ini), before);
}

TEST(Startup, NoTranslationTableShowsTheErrorThenOpensWithEmptyAddress) {
    ToolCase tool;
    TProcess process(tool.Exe, Quoted(fixture_exe::no_translation));
    // The error box comes before the main window, with a full stop added to its text; the window
    // then opens with an empty address and an empty Memo1.
    HWND box = WaitForMessageBox(process, kAppTitle);
    EXPECT_EQ(ToUtf8(MessageBoxText(box)), ToUtf8(L"情報の取得に失敗しました."));
    EXPECT_FALSE(FindTopWindow(process.Id(), kMainTitle));
    CloseBox(box);
    HWND main = OpenMainWindow(process);
    EXPECT_EQ(WindowText(Control(main, L"editAutoupdateFileURL")), L"");
    EXPECT_EQ(WindowText(Control(main, L"Memo1")), L"");
    EXPECT_EQ(CloseMain(process, main), 0u);
}

// The release address loses its U+0000 and gets "https:" for every "http:"
// in any letter case; the tool opens on it.
struct AddressCase {
    // InternalName may hold U+0000; Shown is the address expected in the edit box.
    const char* Name;
    std::wstring InternalName;
    const wchar_t* Shown;
    friend void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.Name; }
};

class AddressAtStartup : public testing::TestWithParam<AddressCase> {};

TEST_P(AddressAtStartup, IsShownWithHttps) {
    ToolCase tool;
    // The trailing words are a second argument; only the first names the target, so they must
    // change nothing.
    TProcess process(tool.Exe, Quoted(tool.Target(GetParam().InternalName)) + L" second argument");
    HWND main = OpenMainWindow(process);
    EXPECT_EQ(ToUtf8(WindowText(Control(main, L"editAutoupdateFileURL"))), ToUtf8(GetParam().Shown));
    EXPECT_EQ(CloseMain(process, main), 0u);
}

// The first address is 40 characters plus two U+0000, 42 in all. Its four "http:" in any case each
// become "https:", while "https:" stays because "http" is not followed by ':' there, and "HTTPS"
// keeps its case.
INSTANTIATE_TEST_SUITE_P(
    Release, AddressAtStartup,
    testing::Values(
        // The version reader cuts at the first U+0000 and pads with U+0000.
        AddressCase{"EveryHttpInAnyCase", std::wstring(L"http://a/HTTP://b/Http:/https://c/http:x\0\0", 42),
                    L"https://a/https://b/https:/https://c/https:x"},
        AddressCase{"UpperCaseScheme", L"HTTP://127.0.0.1:9/app.zip", L"https://127.0.0.1:9/app.zip"},
        AddressCase{"MixedCaseScheme", L"hTtP://127.0.0.1:9/app.zip", L"https://127.0.0.1:9/app.zip"},
        AddressCase{"HttpsInAnyCaseStays", L"HTTPS://127.0.0.1:9/app.zip", L"HTTPS://127.0.0.1:9/app.zip"}),
    CaseName());

TEST(Startup, MainWindowHasItsCaptionPagesAndControls) {
    ToolCase tool;
    TProcess process(tool.Exe, Quoted(tool.Target()));
    HWND main = OpenMainWindow(process);
    RECT client{};
    GetClientRect(main, &client);
    // The client area must measure 643 by 276; the window also stays on top and has no maximize
    // box.
    EXPECT_EQ(client.right, 643);
    EXPECT_EQ(client.bottom, 276);
    EXPECT_TRUE(GetWindowLongW(main, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_FALSE(GetWindowLongW(main, GWL_STYLE) & WS_MAXIMIZEBOX);
    EXPECT_EQ(ToUtf8(WindowText(Control(main, L"bbtnStart"))), ToUtf8(L"バージョンアップを開始する (アプリは再起動が必要)"));
    EXPECT_EQ(ToUtf8(WindowText(Control(main, L"ckSedaiFunction"))), ToUtf8(L"世代保存機能を有効にする"));
    HWND page1 = Control(main, L"TabSheet1");
    HWND page2 = Control(main, L"TabSheet2");
    EXPECT_TRUE(IsWindowVisible(page1));
    EXPECT_FALSE(IsWindowVisible(page2));
    SelectTab(Control(main, L"PageControl1"), 1);
    // The page switch is asynchronous, so visibility is polled, for up to 5 s, until it flips.
    EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(page2) && !IsWindowVisible(page1); }, 5s));
    // The message window exists, hidden (the process has other hidden windows
    // of the system's: it is found by its title and name).
    std::vector<HWND> messages;
    // The title alone could match a window the system adds, so exactly one must match, and its
    // component name confirms it is frmMessage.
    for (HWND window : TopWindows(process.Id(), false))
        if (WindowText(window) == L"メッセージ") messages.push_back(window);
    ASSERT_EQ(messages.size(), 1u) << "no message window";
    EXPECT_EQ(ComponentName(messages[0]), L"frmMessage");
    EXPECT_FALSE(IsWindowVisible(messages[0]));
    EXPECT_EQ(CloseMain(process, main), 0u);
}

TEST(Startup, EnterPressesTheStartButton) {
    ToolCase tool;
    TProcess process(tool.Exe, Quoted(tool.Target()));
    HWND main = OpenMainWindow(process);
    // Enter reaches the window's message loop like a key typed on the page;
    // the run it starts ends at the server query (nothing listens there).
    HWND pages = Control(main, L"PageControl1");
    // A key down and up pair posted to the page control; the run they start fails at the query of
    // the address with no listener, and that box is the proof the start button was pressed.
    PostMessageW(pages, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(pages, WM_KEYUP, VK_RETURN, 0);
    HWND box = WaitForMessageBox(process, L"情報");
    EXPECT_EQ(ToUtf8(MessageBoxText(box)), ToUtf8(L"指定したページまたはファイルが見つかりませんでした．"));
    CloseBox(box);
    EXPECT_EQ(CloseMain(process, main), 0u);
}

// The start button sits on the main page: Enter typed on the settings page
// (confirming a folder name, say) must not start an update.
TEST(Startup, EnterOnTheSettingsPageStartsNothing) {
    ToolCase tool;
    TProcess process(tool.Exe, Quoted(tool.Target()));
    HWND main = OpenMainWindow(process);
    SelectTab(Control(main, L"PageControl1"), 1);
    HWND edit = Control(main, L"editBkupDirName");
    ASSERT_TRUE(WaitUntil([edit] { return IsWindowVisible(edit) != FALSE; }));
    PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(edit, WM_KEYUP, VK_RETURN, 0);
    // Handled, the keys would have started a run that disables the button,
    // makes the backup and shows the box of the failed server query, all
    // before the tool takes a message posted after them.
    WaitForPostedMessages(edit);
    EXPECT_EQ(FindAnyMessageBox(process.Id()), nullptr) << "an update run was started";
    EXPECT_TRUE(IsWindowEnabled(Control(main, L"bbtnStart")));
    // korvane_bkup is the default backup folder name, so its absence shows no backup was made.
    EXPECT_EQ(GetFileAttributesW((tool.Folder / L"korvane_bkup").c_str()), INVALID_FILE_ATTRIBUTES)
        << "a backup was made";
    EXPECT_EQ(CloseMain(process, main), 0u);
}

// ------------------------------------------------------------------ settings

TEST(Settings, DefaultsWithoutFileAndWrittenAtTheEnd) {
    ToolCase tool;
    // With no settings file the controls take their defaults, and closing writes them as 1,
    // korvane_bkup and 3.
    Loaded loaded = LoadWith(tool);
    EXPECT_TRUE(loaded.Checked);
    EXPECT_EQ(loaded.Folder, L"korvane_bkup");
    EXPECT_EQ(loaded.Count, L"3");
    ASSERT_TRUE(IsFile(tool.Ini));
    EXPECT_EQ(tool.ReadIni(kKey1), L"1");
    EXPECT_EQ(tool.ReadIni(kKey2), L"korvane_bkup");
    EXPECT_EQ(tool.ReadIni(kKey3), L"3");
}

TEST(Settings, ChangedControlsAreWrittenWhenTheWindowCloses) {
    ToolCase tool;
    TProcess process(tool.Exe, Quoted(tool.Target()));
    HWND main = OpenMainWindow(process);
    SetChecked(Control(main, L"ckSedaiFunction"), false);
    SetWindowTextRemote(Control(main, L"editBkupDirName"), L"別フォルダ");
    // -5 is stored as typed: no check of the count runs at close.
    SetWindowTextRemote(Control(main, L"editSedaiFunctionCount"), L"-5");
    EXPECT_EQ(CloseMain(process, main), 0u);
    EXPECT_EQ(tool.ReadIni(kKey1), L"0");
    EXPECT_EQ(tool.ReadIni(kKey2), L"別フォルダ");
    EXPECT_EQ(tool.ReadIni(kKey3), L"-5");
}

struct BoolCase {
    const wchar_t* Value;
    bool On;
    friend void PrintTo(const BoolCase& c, std::ostream* out) {
        *out << "\"" << ToUtf8(c.Value) << (c.On ? "\" is on" : "\" is off");
    }
};
class SettingsBoolean : public testing::TestWithParam<BoolCase> {};

TEST_P(SettingsBoolean, ReadsAsTheTableSays) {
    ToolCase tool;
    tool.WriteIni(std::wstring(L"[作業環境]\r\n世代管理機能を有効にする=") + GetParam().Value + L"\r\n");
    EXPECT_EQ(LoadWith(tool).Checked, GetParam().On) << ToUtf8(GetParam().Value);
    EXPECT_EQ(tool.ReadIni(kKey1), GetParam().On ? L"1" : L"0");
}

// Only texts that read as zero ("0", "0x0", "$0") are off. Everything else is on, unreadable ones
// too: "abc", "0.5" and "" fail TryStrToInt yet read as on. The value is written back as 1 or 0.
INSTANTIATE_TEST_SUITE_P(Table, SettingsBoolean,
                         testing::Values(BoolCase{L"0", false}, BoolCase{L"0x0", false}, BoolCase{L"$0", false},
                                         BoolCase{L"1", true}, BoolCase{L"2", true}, BoolCase{L"-1", true},
                                         BoolCase{L"0x10", true}, BoolCase{L"abc", true}, BoolCase{L"0.5", true},
                                         BoolCase{L"", true}), CaseName());

TEST(Settings, EmptyKeyGivesAnEmptyFieldAndOddCountsStay) {
    ToolCase tool;
    // An empty folder name stays empty, and a count that is not a number is kept and written back
    // unchanged.
    tool.WriteIni(L"[作業環境]\r\nバックアップ先フォルダ名=\r\n世代管理機能カウント数=abc\r\n");
    Loaded loaded = LoadWith(tool);
    EXPECT_EQ(loaded.Folder, L"");
    EXPECT_EQ(loaded.Count, L"abc");
    EXPECT_EQ(tool.ReadIni(kKey2), L"");
    EXPECT_EQ(tool.ReadIni(kKey3), L"abc");
}

TEST(Settings, LongValueIsCutTo2047Characters) {
    ToolCase tool;
    std::wstring value;
    // Characters cycle a to z, so substr(0, 2047) shows exactly where the cut falls.
    for (int i = 0; i < 3000; ++i) value += static_cast<wchar_t>(L'a' + i % 26);
    tool.WriteIni(L"[作業環境]\r\nバックアップ先フォルダ名=" + value + L"\r\n");
    Loaded loaded = LoadWith(tool);
    EXPECT_EQ(loaded.Folder.size(), 2047u);
    EXPECT_EQ(loaded.Folder, value.substr(0, 2047));
}

TEST(Settings, ReadOnlyFileGivesOneErrorBoxAndExitZero) {
    ToolCase tool;
    tool.WriteIni(L"[作業環境]\r\n世代管理機能を有効にする=0\r\n");
    std::string before = ReadBytes(tool.Ini);
    ASSERT_TRUE(SetFileAttributesW(tool.Ini.c_str(), FILE_ATTRIBUTE_READONLY));
    TProcess process(tool.Exe, Quoted(tool.Target()));
    HWND main = OpenMainWindow(process);
    // The box only comes after the close, because the settings are written then; the tool still
    // exits with 0 and the file keeps its bytes.
    PostClose(main);
    HWND box = WaitForMessageBox(process, kAppTitle);
    EXPECT_EQ(ToUtf8(MessageBoxText(box)), ToUtf8(tool.Ini + L" に書き込めません."));
    CloseBox(box);
    EXPECT_EQ(process.WaitExit(), 0u);
    EXPECT_EQ(ReadBytes(tool.Ini), before);
}

// ---------------------------------------------------- routines of the start

TEST(StartupRoutines, CleanVersionString) {
    EXPECT_EQ(CleanVersionString(std::wstring(L"http://x/a.zip\0", 15)), L"https://x/a.zip");
    EXPECT_EQ(CleanVersionString(L"https://x"), L"https://x");
    EXPECT_EQ(CleanVersionString(L"HTTP://x"), L"HTTP://x");
    EXPECT_EQ(CleanVersionString(L"http:http:"), L"https:https:");
    EXPECT_EQ(CleanVersionString(std::wstring(L"\0\0", 2)), L"");
    EXPECT_EQ(CleanVersionString(std::wstring(L"ht\0tp://a\0", 11)), L"https://a");
}

// The version reader cuts at a U+0000 inside: only a routine can get one.
TEST(StartupRoutines, ReleaseAddressDropsNulsBeforeItLooksForHttp) {
    EXPECT_EQ(ReleaseAddress(std::wstring(L"HT\0tP://a/hTTp:\0", 16)), L"https://a/https:");
}

TEST(StartupRoutines, ParamStrSplitsAsThePlatform) {
    // Quotes close mid-argument and a tab separates: `C:\a"b c"d e` yields `C:\ab cd` as argument
    // 1, and e is argument 2.
    EXPECT_EQ(ParamStrOf(L"tool.exe", 1), L"");
    EXPECT_EQ(ParamStrOf(L"tool.exe \"\"", 1), L"");
    EXPECT_EQ(ParamStrOf(L"\"C:\\a b\\tool.exe\" \"C:\\x y\\t.exe\" more", 1), L"C:\\x y\\t.exe");
    EXPECT_EQ(ParamStrOf(L"tool.exe\tC:\\a\"b c\"d e", 1), L"C:\\ab cd");
    EXPECT_EQ(ParamStrOf(L"tool.exe a b", 2), L"b");
    // ExtractFilePath keeps the trailing backslash, and for a path with only a drive it keeps
    // "C:".
    EXPECT_EQ(ExtractFilePath(L"C:\\dir\\tool.exe"), L"C:\\dir\\");
    EXPECT_EQ(ExtractFilePath(L"C:tool.exe"), L"C:");
}

TEST(StartupRoutines, IntegerConversionAsTheVcl) {
    int v = 7;
    // "$" starts hex, and "$FFFFFFFF" wraps to -1. A decimal above 2147483647 is refused while
    // -2147483648 is accepted, and "$" with no digits fails.
    EXPECT_TRUE(TryStrToInt(L"$10", v));
    EXPECT_EQ(v, 16);
    EXPECT_TRUE(TryStrToInt(L"-1", v));
    EXPECT_EQ(v, -1);
    EXPECT_TRUE(TryStrToInt(L"$FFFFFFFF", v));
    EXPECT_EQ(v, -1);
    EXPECT_TRUE(TryStrToInt(L"-2147483648", v));
    EXPECT_FALSE(TryStrToInt(L"2147483648", v));
    EXPECT_FALSE(TryStrToInt(L"", v));
    EXPECT_FALSE(TryStrToInt(L"0.5", v));
    EXPECT_FALSE(TryStrToInt(L"abc", v));
    EXPECT_FALSE(TryStrToInt(L"$", v));
}

TEST(StartupRoutines, FullStopRule) {
    // A full stop is added only when the last character sorts above '.': "done." already ends with
    // one and '-' sorts below it, so both stay, and an empty text stays empty.
    EXPECT_EQ(WithFullStop(L"情報の取得に失敗しました"), L"情報の取得に失敗しました.");
    EXPECT_EQ(WithFullStop(L"done."), L"done.");
    EXPECT_EQ(WithFullStop(L"a-"), L"a-");  // '-' is below '.'
    EXPECT_EQ(WithFullStop(L""), L"");
}

}  // namespace

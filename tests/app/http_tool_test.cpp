// The server query at start-up (the real tool under Wine, its memo read
// from outside) and the download (the main window built in this process,
// DownloadLatestModule called as the start button's run calls it), both
// against the local HTTPS test server.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "CaseNames.h"
#include "Download.h"
#include "DownloadName.h"
#include "Driver.h"
#include "FileNameRules.h"
#include "FileStream.h"
#include "Handles.h"
#include "Files.h"
#include "FixturePaths.h"
#include "Forms.h"
#include "HeldRelease.h"
#include "HttpClient.h"
#include "HttpsOnly.h"
#include "Raises.h"
#include "SysUtilsWin.h"
#include "TempFolder.h"
#include "Unit1.h"
#include "VersionResource.h"
#include "http_test_support.h"

namespace {

constexpr const wchar_t* kMainTitle = L"自動バージョンアップ";

// ---------------------------------------------------------------- start-up

struct InfoCase {
    const char* Name;
    std::string Path;      // release address below the server; {tag} replaced
    std::string Memo;      // expected memo text; {base} and {tag} replaced
    const wchar_t* Caption;  // a box shown instead (nullptr: none)
    std::string BoxText;   // exact, or "head|tail"; {tag} and {plain} (the plain listener's port) replaced
};

void PrintTo(const InfoCase& c, std::ostream* out) { *out << c.Name; }

class ServerFileInfo : public testing::TestWithParam<InfoCase> {};

TEST_P(ServerFileInfo, FillsTheMemoOrShowsOneBox) {
    const InfoCase& c = GetParam();
    std::string tag = UniqueTag();
    TTempFolder folder;
    std::wstring exe = folder / L"_Tervast64.exe", target = folder / L"target.exe";
    ASSERT_TRUE(CopyFileW(TERVAST_TOOL_EXE, exe.c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(fixture_exe::japanese, target.c_str(), FALSE));
    // The tool turns "http:" into "https:", so this reaches the TLS listener.
    std::string base = "https://localhost:" + std::to_string(ServerPort("https"));
    std::wstring address = L"http://localhost:" + std::to_wstring(ServerPort("https")) + FromUtf8(ReplaceAll(c.Path, "{tag}", tag));
    SetVersionStrings(target, {{L"InternalName", address}});

    TProcess process(exe, Quoted(target));
    if (c.Caption) {
        HWND box = WaitForMessageBox(process, c.Caption);
        // The box text is matched at both ends: the middle may hold the system's own words.
        std::string text = ToUtf8(MessageBoxText(box)),
                    expected = ReplaceAll(ReplaceAll(c.BoxText, "{tag}", tag), "{plain}", std::to_string(ServerPort("http")));
        auto cut = expected.find('|');
        std::string head = expected.substr(0, cut), tail = cut == std::string::npos ? "" : expected.substr(cut + 1);
        EXPECT_TRUE(text.starts_with(head) && text.ends_with(tail) && text.size() >= head.size() + tail.size())
            << text;
        CloseBox(box);
    }
    HWND main = WaitForWindow(process, kMainTitle);
    EXPECT_EQ(ToUtf8(WindowText(Control(main, L"Memo1"))), ReplaceAll(ReplaceAll(c.Memo, "{base}", base), "{tag}", tag));
    EXPECT_EQ(FindAnyMessageBox(process.Id()), nullptr);
    PostClose(main);
    EXPECT_EQ(process.WaitExit(), 0u);
    for (const auto& line : ServerLog(tag)) EXPECT_EQ(line[5], "https") << line[0] << " " << line[1];
}

const std::string kFound = "指定したページまたはファイルが見つかりませんでした．";

INSTANTIATE_TEST_SUITE_P(
    Server, ServerFileInfo,
    testing::Values(
        InfoCase{"Details", "/file/1234/{tag}/app.zip",
                 "最終更新日時   : 1994年11月15日 17時12分\r\nファイルサイズ : 1234 バイト\r\n"
                 "サーバーパス名 : {base}/file/1234/{tag}/app.zip\r\nファイル名     : app.zip\r\n",
                 nullptr, ""},
        InfoCase{"NoLastModifiedNoLength", "/nolen/0/{tag}/x.zip",
                 "最終更新日時   : 1994年11月15日 17時12分\r\nファイルサイズ : -1 バイト\r\n"
                 "サーバーパス名 : {base}/nolen/0/{tag}/x.zip\r\nファイル名     : x.zip\r\n",
                 nullptr, ""},
        InfoCase{"ZeroDate", "/nolm/5/{tag}/x.zip",
                 "最終更新日時   : 1899年12月30日 00時00分\r\nファイルサイズ : 5 バイト\r\n"
                 "サーバーパス名 : {base}/nolm/5/{tag}/x.zip\r\nファイル名     : x.zip\r\n",
                 nullptr, ""},
        InfoCase{"ThreeGigabytesWhole", "/huge/{tag}/big.zip",
                 "最終更新日時   : 1994年11月15日 17時12分\r\nファイルサイズ : 3000000000 バイト\r\n"
                 "サーバーパス名 : {base}/huge/{tag}/big.zip\r\nファイル名     : big.zip\r\n",
                 nullptr, ""},
        InfoCase{"RedirectChainShowsTheFinalAddress", "/redirect/302/3/file/10/{tag}/app_1.2.zip",
                 "最終更新日時   : 1994年11月15日 17時12分\r\nファイルサイズ : 10 バイト\r\n"
                 "サーバーパス名 : {base}/file/10/{tag}/app_1.2.zip\r\nファイル名     : app_1.2.zip\r\n",
                 nullptr, ""},
        InfoCase{"NotFound", "/status/404/{tag}/app.zip", "", L"情報", kFound},
        InfoCase{"MovedPermanentlyToNowhere", "/to/301?u=https://localhost:1/{tag}/app.zip", "", L"情報", kFound},
        // A 302 whose target fails gets one more HEAD, whose failure is no
        // "not found" but an error the application's handler shows.
        InfoCase{"FoundToNowhereRaises", "/to/302?u=https://localhost:1/{tag}/app.zip", "", L"_tervast64",
                 "サーバーに接続できません (12029|): https://localhost:1/{tag}/app.zip."},
        // A redirect off https is refused with our own error, whatever its status.
        InfoCase{"MovedPermanentlyToPlainHttp", "/plain/301/file/10/{tag}/app.zip", "", L"_tervast64",
                 "https でないアドレスへの転送は拒否しました: http://localhost:{plain}/file/10/{tag}/app.zip."},
        InfoCase{"FoundAtPlainHttp", "/plain/302/file/10/{tag}/app.zip", "", L"_tervast64",
                 "https でないアドレスへの転送は拒否しました: http://localhost:{plain}/file/10/{tag}/app.zip."},
        InfoCase{"TemporarilyAtPlainHttp", "/plain/307/file/10/{tag}/app.zip", "", L"_tervast64",
                 "https でないアドレスへの転送は拒否しました: http://localhost:{plain}/file/10/{tag}/app.zip."}),
    CaseName());

// ---------------------------------------------------------------- download

// Presses OK on the information boxes this process shows, keeping their texts.
class TBoxWatcher {
public:
    TBoxWatcher()
        : FThread([this] {
              while (!FStop) {
                  if (HWND box = FindTopWindow(GetCurrentProcessId(), L"情報", kMessageBoxClass)) {
                      {
                          std::lock_guard<std::mutex> lock(FMutex);
                          FTexts.push_back(MessageBoxText(box));
                      }
                      try {
                          CloseBox(box);
                      } catch (const TDriverError& error) {
                          FUnclosed = error.what();
                          return;
                      }
                  }
                  Sleep(20);
              }
          }) {}
    ~TBoxWatcher() {
        FStop = true;
        FThread.join();
        if (!FUnclosed.empty()) ADD_FAILURE() << FUnclosed;
    }
    // The texts of the boxes closed so far; the watching thread adds to them.
    std::vector<std::wstring> Texts() const {
        std::lock_guard<std::mutex> lock(FMutex);
        return FTexts;
    }

private:
    mutable std::mutex FMutex;
    std::vector<std::wstring> FTexts;
    std::atomic<bool> FStop{false};
    std::string FUnclosed;
    std::thread FThread;
};

struct StatusSeen {
    std::vector<std::wstring> Texts;
    std::vector<int64_t> Positions;
    std::vector<int64_t> Counts;  // what each event reported
    std::vector<ULONGLONG> Ticks;
    int64_t Max = -1;
    bool StreamSetDuringGet = true;
};

class Download : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Application->Initialize();
        frmAutoUpdateKorvane = new TfrmAutoUpdateKorvane();
    }

    void SetUp() override {
        form = frmAutoUpdateKorvane;
        form->StatusBar1->SetSimpleText(L"before");
        form->Memo1->Lines->Add(L"shown at start-up");
        form->ProgressBar1->SetPosition(0);
        auto original = form->IdHTTP1->OnWork;
        form->IdHTTP1->OnWork = [this, original](TObject* s, TWorkMode m, int64_t n) {
            original(s, m, n);
            seen.Texts.push_back(form->StatusBar1->SimpleText());
            seen.Positions.push_back(form->ProgressBar1->Position());
            seen.Counts.push_back(n);
            seen.Ticks.push_back(GetTickCount64());
            seen.Max = form->ProgressBar1->Max();
            if (!form->AStream) seen.StreamSetDuringGet = false;
        };
        restoreOnWork = original;
    }
    void TearDown() override {
        form->IdHTTP1->OnWork = restoreOnWork;
        for (const auto& f : cleanup) DeleteFileW(f.c_str());
    }

    std::unique_ptr<THeldRelease> Run(const std::string& path, const std::vector<std::wstring>& runFiles = {}) {
        form->editAutoupdateFileURL->SetText(ServerBase() + FromUtf8(path));
        return DownloadLatestModule(runFiles);
    }
    std::wstring InToolFolder(const std::string& name) {
        std::wstring file = ApplicationFolder() + FromUtf8(name);
        cleanup.push_back(file);
        return file;
    }
    static std::vector<uint8_t> ReadFile(const std::wstring& name) {
        std::string bytes = ReadBytes(name);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    // What the download wrote, read through its hold: no one else can.
    static std::vector<uint8_t> HeldBytes(THeldRelease& held) {
        TStream& archive = held.Archive();
        std::vector<uint8_t> bytes(static_cast<size_t>(archive.Size()));
        archive.ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        return bytes;
    }

    TfrmAutoUpdateKorvane* form = nullptr;
    StatusSeen seen;
    TWorkEvent restoreOnWork;
    std::vector<std::wstring> cleanup;
};

TEST_F(Download, RedirectedReleaseIsFetchedFromTheFinalAddressUnderItsName) {
    std::string tag = UniqueTag();
    std::wstring expected = InToolFolder("app_1.2.zip");
    std::unique_ptr<THeldRelease> held = Run("/redirect/302/2/file/3000000/" + tag + "/app_1.2.zip");
    ASSERT_TRUE(held);
    EXPECT_EQ(held->FileName(), expected);
    const std::string asked = "/redirect/302/2/file/3000000/" + tag + "/app_1.2.zip";
    const std::string final = "/file/3000000/" + tag + "/app_1.2.zip";
    // Named by the address it was asked for, not by where the redirects led.
    EXPECT_EQ(ToUtf8(held->Address()), ToUtf8(ServerBase()) + asked);
    auto bytes = HeldBytes(*held);
    EXPECT_EQ(bytes.size(), 3000000u);
    EXPECT_EQ(FirstPatternMismatch(bytes), -1);
    EXPECT_EQ(form->StatusBar1->SimpleText(), L"ダウンロード終了");
    EXPECT_EQ(form->Memo1->Lines->Count(), 0);
    EXPECT_EQ(form->AStream, nullptr);
    EXPECT_EQ(Screen->Cursor(), crDefault);

    // Progress: the bar counts up to the length; the status counts down.
    ASSERT_GT(seen.Texts.size(), 1u);
    EXPECT_TRUE(seen.StreamSetDuringGet);
    EXPECT_EQ(seen.Max, 3000000);
    EXPECT_EQ(seen.Positions.back(), 3000000);
    EXPECT_EQ(seen.Texts.back(), L"残り　0 バイト");
    EXPECT_EQ(seen.Texts.front(), L"残り　" + std::to_wstring(3000000 - seen.Positions.front()) + L" バイト");

    // HEAD followed the redirects; GET went straight to the final address.
    auto log = ServerLog(tag);
    std::vector<std::string> requests;
    for (const auto& line : log) requests.push_back(line[0] + " " + line[1]);
    EXPECT_EQ(requests, (std::vector<std::string>{"HEAD /redirect/302/2/file/3000000/" + tag + "/app_1.2.zip",
                                                  "HEAD /redirect/302/1/file/3000000/" + tag + "/app_1.2.zip",
                                                  "HEAD " + final, "GET " + final}));
}

// A body of thousands of blocks: the bar and the text show what arrived at
// most every 50 ms or so, from the first block on, and the end.
TEST_F(Download, ProgressIsShownAtAPaceAndAtTheEnd) {
    std::string tag = UniqueTag();
    std::unique_ptr<THeldRelease> held = Run("/file/30000000/" + tag + "/" + tag + ".zip");
    ASSERT_TRUE(held);
    EXPECT_EQ(held->FileName(), InToolFolder(tag + ".zip"));
    ASSERT_GT(seen.Counts.size(), 20u);
    size_t shown = 0;
    for (size_t i = 0; i < seen.Counts.size(); ++i) shown += seen.Positions[i] == seen.Counts[i];
    // Each look at the clock here may come a tick after the tool's own.
    const ULONGLONG took = seen.Ticks.back() - seen.Ticks.front() + 2;
    EXPECT_LE(shown, took / 50 + 2) << shown << " of " << seen.Counts.size() << " blocks shown in " << took << " ms";
    EXPECT_EQ(seen.Positions.front(), seen.Counts.front()) << "the first block is not shown";
    EXPECT_EQ(seen.Positions.back(), 30000000);
    EXPECT_EQ(seen.Texts.back(), L"残り　0 バイト");
}

TEST_F(Download, BodyWithoutLengthCountsDownNothing) {
    std::string tag = UniqueTag();
    std::unique_ptr<THeldRelease> held = Run("/chunked/500000/" + tag + "/" + tag + ".zip");
    ASSERT_TRUE(held);
    EXPECT_EQ(held->FileName(), InToolFolder(tag + ".zip"));
    EXPECT_EQ(HeldBytes(*held).size(), 500000u);
    EXPECT_EQ(seen.Max, 0);
    ASSERT_FALSE(seen.Texts.empty());
    EXPECT_EQ(seen.Texts.back(), L"残り　0 バイト");
    EXPECT_EQ(form->StatusBar1->SimpleText(), L"ダウンロード終了");
}

// The file the GET wrote is handed on still open and unshared: from the
// moment the download returns, no one else can read, change, rename or
// delete it until the hold lets it go, and deletes it.
TEST_F(Download, HandsItsFileOnStillHeld) {
    std::string tag = UniqueTag();
    const std::wstring file = InToolFolder(tag + ".zip");
    std::unique_ptr<THeldRelease> held = Run("/file/100000/" + tag + "/" + tag + ".zip");
    ASSERT_TRUE(held);
    const DWORD anyShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    for (DWORD access : {DWORD{GENERIC_READ}, DWORD{GENERIC_WRITE}, DWORD{DELETE}}) {
        SetLastError(0);
        TKernelHandle other(CreateFileW(file.c_str(), access, anyShare, nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_FALSE(other) << "opened for access " << std::hex << access;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << std::hex << access;
    }
    EXPECT_FALSE(DeleteFileW(file.c_str()));
    EXPECT_FALSE(MoveFileExW(file.c_str(), (file + L".moved").c_str(), 0));
    EXPECT_EQ(HeldBytes(*held).size(), 100000u);
    held.reset();
    EXPECT_FALSE(IsFile(file)) << "the download outlives its hold";
}

TEST_F(Download, NotFoundShowsTheBoxAndGivesNoFile) {
    TBoxWatcher boxes;
    std::string tag = UniqueTag();
    EXPECT_EQ(Run("/status/404/" + tag + "/app.zip"), nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !boxes.Texts().empty(); }, std::chrono::seconds(2)));
    EXPECT_EQ(boxes.Texts(), std::vector<std::wstring>{kServerFileNotFound});
    EXPECT_EQ(form->StatusBar1->SimpleText(), L"");
    EXPECT_EQ(ServerLog(tag).size(), 1u);  // no repeated HEAD, no GET
}

// The download is named after the path of the address it came from: a
// query or a fragment is no part of the name, though the GET carries the
// query. Where the path gives no name that can be used, the tool's own
// name is taken.
struct DownloadNameCase {
    const char* Name;
    std::string Path;   // the release address below the server; {tag} replaced
    std::string Get;    // the GET's request target
    std::string Saved;  // the file's name in the tool's folder
    // What stands in the tool's folder before: a folder or a file of the
    // name in the path, or an older, longer download of the tool's own name.
    enum { Nothing, Folder, File, OwnDownload } Before = Nothing;
    friend void PrintTo(const DownloadNameCase& c, std::ostream* out) { *out << c.Name; }
};

class DownloadName : public Download, public testing::WithParamInterface<DownloadNameCase> {};

TEST_P(DownloadName, SavesUnderTheNameOfTheAddressPath) {
    const DownloadNameCase& c = GetParam();
    const std::string tag = UniqueTag();
    const auto tagged = [&](const std::string& text) { return ReplaceAll(text, "{tag}", tag); };
    const std::wstring standing = ApplicationFolder() + FromUtf8(tag);
    const std::wstring saved = InToolFolder(tagged(c.Saved));
    if (c.Before == DownloadNameCase::Folder) {
        ASSERT_TRUE(CreateDirectoryW(standing.c_str(), nullptr));
    } else if (c.Before == DownloadNameCase::File) {
        WriteBytes(InToolFolder(tag), "the application's own");
    } else if (c.Before == DownloadNameCase::OwnDownload) {
        WriteBytes(saved, std::string(5000000, 'x'));
    }

    std::unique_ptr<THeldRelease> held = Run(tagged(c.Path), {ApplicationFolder() + L"target.exe"});
    ASSERT_TRUE(held);
    EXPECT_EQ(ToUtf8(held->FileName()), ToUtf8(saved));
    EXPECT_EQ(HeldBytes(*held).size(), 10u);
    held.reset();
    const auto log = ServerLog(tag);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back()[0] + " " + log.back()[1], "GET " + tagged(c.Get));
    if (c.Before == DownloadNameCase::Folder) {
        EXPECT_TRUE(RemoveDirectoryW(standing.c_str())) << "the folder was not left as it was";
    } else if (c.Before == DownloadNameCase::File) {
        EXPECT_EQ(ReadBytes(standing), "the application's own");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Address, DownloadName,
    testing::Values(
        DownloadNameCase{"TokenQuery", "/file/10/{tag}/{tag}.zip?token=a1b2&expires=1700000000",
                         "/file/10/{tag}/{tag}.zip?token=a1b2&expires=1700000000", "{tag}.zip"},
        DownloadNameCase{"DownloadScript", "/file/10/{tag}/dl?file=app.zip", "/file/10/{tag}/dl?file=app.zip", "dl"},
        DownloadNameCase{"Fragment", "/file/10/{tag}/{tag}.zip#latest", "/file/10/{tag}/{tag}.zip", "{tag}.zip"},
        // A redirect to a signed storage address: an ID for a path, the
        // signature in the query.
        DownloadNameCase{"SignedRedirect",
                         "/to/302?u=/file/10/{tag}/3d67ab{tag}%3FX-Amz-Signature%3Dfe01%26X-Amz-Expires%3D300",
                         "/file/10/{tag}/3d67ab{tag}?X-Amz-Signature=fe01&X-Amz-Expires=300", "3d67ab{tag}"},
        DownloadNameCase{"PathEndsInASlash", "/file/10/{tag}/?v=2", "/file/10/{tag}/?v=2", "_Tervast.download"},
        DownloadNameCase{"DeviceName", "/file/10/{tag}/con.zip", "/file/10/{tag}/con.zip", "_Tervast.download"},
        DownloadNameCase{"TrailingDot", "/file/10/{tag}/{tag}.zip.", "/file/10/{tag}/{tag}.zip.", "_Tervast.download"},
        DownloadNameCase{"Colon", "/file/10/{tag}/a:{tag}.zip", "/file/10/{tag}/a:{tag}.zip", "_Tervast.download"},
        DownloadNameCase{"ARunFile", "/file/10/{tag}/TARGET.EXE", "/file/10/{tag}/TARGET.EXE", "_Tervast.download"},
        DownloadNameCase{"ABackupsName", "/file/10/{tag}/261213_01.ZIP", "/file/10/{tag}/261213_01.ZIP",
                         "_Tervast.download"},
        DownloadNameCase{"AFolderStandsThere", "/file/10/{tag}/{tag}", "/file/10/{tag}/{tag}", "_Tervast.download",
                         DownloadNameCase::Folder},
        DownloadNameCase{"AFileStandsThere", "/file/10/{tag}/{tag}", "/file/10/{tag}/{tag}", "_Tervast.download",
                         DownloadNameCase::File},
        DownloadNameCase{"OwnNameReplaced", "/file/10/{tag}/", "/file/10/{tag}/", "_Tervast.download",
                         DownloadNameCase::OwnDownload},
        DownloadNameCase{"LongerThanANameCanBe", "/file/10/{tag}/" + std::string(256, 'n'),
                         "/file/10/{tag}/" + std::string(256, 'n'), "_Tervast.download"}),
    CaseName());

// A name longer than a file name can be is not taken, even where the whole
// path would fit: for a tool at a drive's root. Nothing is written there.
TEST(DownloadPathAtADriveRoot, NameLongerThanAFileNameCanBeIsNotTaken) {
    const std::wstring longest(kMaxNameLength, L'n'), over(kMaxNameLength + 1, L'n');
    EXPECT_EQ(ToUtf8(DownloadPath(L"https://localhost/r/" + longest, L"C:\\", {})), ToUtf8(L"C:\\" + longest));
    EXPECT_EQ(ToUtf8(DownloadPath(L"https://localhost/r/" + over, L"C:\\", {})), "C:\\_Tervast.download");
}

// The name is chosen while nothing stands there, but the target runs on
// during the download and may make a file or folder of that name, or hold
// one open, before the download's file is created: what it made is kept as
// it is, and the download takes the tool's own name, which is replaced.
struct NameTakenCase {
    const char* Name;
    enum { Nothing, File, HeldFile, Folder } Appears;
    const wchar_t* Saved;  // the download's name
    friend void PrintTo(const NameTakenCase& c, std::ostream* out) { *out << c.Name; }
};

class DownloadFile : public testing::TestWithParam<NameTakenCase> {};

TEST_P(DownloadFile, IsNeverCreatedOverWhatAppearedAtItsName) {
    const NameTakenCase& c = GetParam();
    TTempFolder folder;
    const std::wstring own = folder / L"_Tervast.download";
    WriteBytes(own, "an older download");
    const std::wstring chosen = DownloadPath(L"https://localhost/r/app.zip", folder.Path(), {});
    ASSERT_EQ(ToUtf8(chosen), ToUtf8(folder / L"app.zip"));
    const std::string theirs("the application's own\r\n\0\xff", 25);
    const std::wstring theirsAt = c.Appears == NameTakenCase::Folder ? chosen + L"\\inside.dat" : chosen;
    if (c.Appears == NameTakenCase::Folder) {
        ASSERT_TRUE(CreateDirectoryW(chosen.c_str(), nullptr));
    }
    if (c.Appears != NameTakenCase::Nothing) WriteBytes(theirsAt, theirs);
    TKernelHandle holder;
    if (c.Appears == NameTakenCase::HeldFile) {
        holder = TKernelHandle(CreateFileW(chosen.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(holder);
    }

    {
        std::unique_ptr<TFileStream> file = CreateDownloadFile(chosen);
        ASSERT_TRUE(file);
        EXPECT_EQ(ToUtf8(file->FileName()), ToUtf8(folder / c.Saved));
        EXPECT_EQ(file->Size(), 0) << "created with something in it";
        file->WriteBuffer("new", 3);
    }
    holder = TKernelHandle();
    EXPECT_EQ(ReadBytes(folder / c.Saved), "new");
    if (c.Appears != NameTakenCase::Nothing) {
        EXPECT_EQ(ReadBytes(theirsAt), theirs) << "what appeared at the name was not kept";
    } else {
        EXPECT_EQ(ReadBytes(own), "an older download");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Download, DownloadFile,
    testing::Values(NameTakenCase{"NothingAppears", NameTakenCase::Nothing, L"app.zip"},
                    NameTakenCase{"AFileAppears", NameTakenCase::File, L"_Tervast.download"},
                    NameTakenCase{"AHeldFileAppears", NameTakenCase::HeldFile, L"_Tervast.download"},
                    NameTakenCase{"AFolderAppears", NameTakenCase::Folder, L"_Tervast.download"}),
    CaseName());

// Never resumed: the part that arrived would only take room.
TEST_F(Download, BodyCutShortFailsAndLeavesNoFile) {
    std::string tag = UniqueTag();
    std::wstring file = InToolFolder(tag + ".zip");
    EXPECT_THROW(Run("/short/2000000/" + tag + "/" + tag + ".zip"), EHttpError);
    EXPECT_NE(form->StatusBar1->SimpleText(), L"ダウンロード終了");
    EXPECT_EQ(form->AStream, nullptr);
    EXPECT_FALSE(IsFile(file)) << "the part that arrived stays";
}

// Refused on the HEAD (no GET at all) or on the GET itself; never a request to
// the plain listener, never the not-found box.
TEST_F(Download, RedirectToPlainHttpIsRefused) {
    for (std::string route : {"plain", "plainget"}) {
        SCOPED_TRACE(route);
        TBoxWatcher boxes;
        std::string tag = UniqueTag();
        std::wstring file = InToolFolder(tag + ".zip");
        std::string rest = "file/3000/" + tag + "/" + tag + ".zip";
        std::wstring refused = L"http://localhost:" + std::to_wstring(ServerPort("http")) + L"/" + FromUtf8(rest);
        ExpectRaises<EHttpRedirectRefused>([&] { Run("/" + route + "/302/" + rest); },
                                           [&](const EHttpRedirectRefused& e) { EXPECT_EQ(e.Address(), refused); });
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_NE(form->StatusBar1->SimpleText(), L"ダウンロード終了");
        EXPECT_EQ(form->AStream, nullptr);
        EXPECT_EQ(Screen->Cursor(), crDefault);
        EXPECT_FALSE(IsFile(file)) << "the file made for the GET stays";
        std::vector<std::string> requests;
        for (const auto& line : ServerLog(tag)) requests.push_back(line[0] + " " + line[5]);
        std::vector<std::string> expected{"HEAD https"};
        if (route == "plainget") expected.push_back("GET https");
        EXPECT_EQ(requests, expected);
    }
}

TEST_F(Download, FoundToNowhereRaisesTheSecondFailure) {
    TBoxWatcher boxes;
    std::string tag = UniqueTag();
    EXPECT_THROW(Run("/to/302?u=https://localhost:1/" + tag + "/app.zip"), EHttpError);
    EXPECT_TRUE(boxes.Texts().empty());
    EXPECT_EQ(Screen->Cursor(), crDefault);
}

}  // namespace

#include "Download.h"

#include <windows.h>

#include <cstdio>
#include <memory>

#include "Dialogs.h"
#include "DownloadName.h"
#include "FileStream.h"
#include "HeldRelease.h"
#include "HttpClient.h"
#include "HttpsOnly.h"
#include "RoomCheck.h"
#include "ScopeExit.h"
#include "SysUtilsWin.h"
#include "Unit1.h"

namespace {

// The closing steps of the server query and the download, on every way out.
void EndRequests(THttpClient& http) {
    http.Disconnect();
    Screen->SetCursor(crDefault);
}

}  // namespace

void CreateHttpComponents(TfrmAutoUpdateKorvane& form) {
    THttpClient* http = form.Own(std::make_shared<THttpClient>());
    http->OnWorkBegin = [&form](TObject* sender, TWorkMode mode, std::int64_t max) {
        form.IdHTTP1WorkBegin(sender, mode, max);
    };
    http->OnWork = [&form](TObject* sender, TWorkMode mode, std::int64_t count) { form.IdHTTP1Work(sender, mode, count); };
    RequireHttps(*http);
    form.IdHTTP1 = http;
}

std::wstring FormatServerDate(int year, int month, int day, int hour, int minute) {
    wchar_t text[64];
    std::swprintf(text, 64, L"%04d年%02d月%02d日 %02d時%02d分", year, month, day, hour, minute);
    return text;
}

bool HeadWithRetry(THttpClient& http, const std::wstring& address) {
    http.HandleRedirects = true;
    try {
        http.Head(address);
        return true;
    } catch (const EHttpsRequired&) {
        throw;  // our own refusal, not a missing file: the user sees it as it is
    } catch (const std::exception&) {
        // Whatever else went wrong: only a failure whose last answer was a 302 gets a second try.
        if (http.ResponseCode != 302) return false;
    }
    // The second try goes to the 302's Location, so it may not leave https either.
    http.HeadLocation();
    return true;
}

void ShowServerFileInfo(const std::wstring& address) {
    TfrmAutoUpdateKorvane& form = *frmAutoUpdateKorvane;
    THttpClient& http = *form.IdHTTP1;
    form.Memo1->Lines->Clear();
    Screen->SetCursor(crHourGlass);
    TScopeExit closing([&http] { EndRequests(http); });
    if (!HeadWithRetry(http, address)) {
        MessageDlg(kServerFileNotFound, TMsgDlgType::mtInformation, mbOK);
        return;
    }
    const TDateTimeParts& t = http.Response.LastModified;
    form.Memo1->Lines->Add(L"最終更新日時   : " + FormatServerDate(t.Year, t.Month, t.Day, t.Hour, t.Minute));
    form.Memo1->Lines->Add(L"ファイルサイズ : " + std::to_wstring(http.Response.ContentLength) + L" バイト");
    form.Memo1->Lines->Add(L"サーバーパス名 : " + http.URL.URI());
    form.Memo1->Lines->Add(L"ファイル名     : " + http.URL.Document);
    form.Memo1->Lines->Add(L"");
}

std::unique_ptr<THeldRelease> DownloadLatestModule(const std::vector<std::wstring>& RunFiles) {
    TfrmAutoUpdateKorvane& form = *frmAutoUpdateKorvane;
    THttpClient& http = *form.IdHTTP1;
    form.Memo1->Lines->Clear();
    form.StatusBar1->SetSimpleText(L"");
    std::wstring address = form.editAutoupdateFileURL->Text();
    form.ProgressBar1->SetPosition(0);
    Screen->SetCursor(crHourGlass);
    TScopeExit closing([&http] { EndRequests(http); });
    if (!HeadWithRetry(http, address)) {
        MessageDlg(kServerFileNotFound, TMsgDlgType::mtInformation, mbOK);
        return nullptr;
    }
    // The GET goes to where the HEAD arrived, not to the release address.
    std::wstring finalAddress = http.URL.URI();
    const std::wstring path = DownloadPath(finalAddress, ApplicationFolder(), RunFiles);
    // An announced length that cannot fit is refused before the file is made.
    if (http.Response.ContentLength >= 0)
        CheckRoomForDownload(path, static_cast<uint64_t>(http.Response.ContentLength));
    std::unique_ptr<TFileStream> file = CreateDownloadFile(path);
    TFileStream& stream = *file;
    // The download is the run's own file from its creation: the hold deletes
    // it however the run ends, a download that fails included (it is never
    // resumed: what it wrote would only take room). The file the GET writes
    // stays open, unshared, until it is unpacked: no one can change it
    // between the download and the check.
    // Named to the user by the release address, which is what the publisher
    // gave; the final one may carry a signed query.
    auto release = std::make_unique<THeldRelease>(std::move(file), address);
    {
        form.AStream = &stream;
        TScopeExit streamGone([&form] { form.AStream = nullptr; });
        http.Get(finalAddress, stream);
    }
    form.StatusBar1->SetSimpleText(L"ダウンロード終了");
    return release;
}

void TfrmAutoUpdateKorvane::IdHTTP1WorkBegin(TObject*, TWorkMode, std::int64_t AWorkCountMax) {
    // The bar scales counts past its 32-bit range itself.
    ProgressBar1->SetMax(AWorkCountMax);
    FProgressPace.Begin(AWorkCountMax);
}

void TfrmAutoUpdateKorvane::IdHTTP1Work(TObject*, TWorkMode, std::int64_t AWorkCount) {
    if (!FProgressPace.Due(AWorkCount, GetTickCount64())) return;
    ProgressBar1->SetPosition(AWorkCount);
    if (!AStream) return;  // no download's GET under way: nothing to count down
    std::int64_t rest = AStream->Size() - AStream->Position();
    StatusBar1->SetSimpleText(L"残り　" + std::to_wstring(rest) + L" バイト");
    StatusBar1->Update();
}

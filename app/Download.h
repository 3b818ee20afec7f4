// The server query at start-up and the download of the release archive,
// through the main window's HTTP client IdHTTP1. The progress handlers
// (TfrmAutoUpdateKorvane::IdHTTP1WorkBegin / IdHTTP1Work) live in Download.cpp.
#pragma once

#include <memory>
#include <string>
#include <vector>

class TfrmAutoUpdateKorvane;
class THeldRelease;
class THttpClient;

inline constexpr const wchar_t* kServerFileNotFound = L"指定したページまたはファイルが見つかりませんでした．";

// Creates the window's HTTP client (owned by the window), sent to https
// addresses only, and binds its work events to the window's progress
// handlers.
void CreateHttpComponents(TfrmAutoUpdateKorvane& form);

// HEAD of the address; fills Memo1 with the file's details, or shows the
// not-found box. Raises an address off https, and what the repeated HEAD
// after a 302 raises.
void ShowServerFileInfo(const std::wstring& address);
// HEAD of the release address, then GET of the address it reached into a
// file in the tool's folder (DownloadPath and CreateDownloadFile: named
// after that address's path, never over one of RunFiles nor over what
// stands there); that file held, still open from the GET (its full path is
// the hold's FileName(), the address its Address()), or null when the HEAD
// step failed (the not-found box was shown). The hold deletes the file when
// it ends. Raises EFCreateError when the file cannot be created, an address
// off https, and what the repeated HEAD and the GET raise (a body cut off
// included: nothing is asked for again), the file deleted.
std::unique_ptr<THeldRelease> DownloadLatestModule(const std::vector<std::wstring>& RunFiles);

// The HEAD step of both: true when the address (or, after a failure with
// status 302, the answer's Location) answered; false on any other failure.
// An address off https (EHttpsRequired, a redirect's EHttpRedirectRefused)
// and a failure of the repeated request are raised.
bool HeadWithRetry(THttpClient& http, const std::wstring& address);
// "yyyy年mm月dd日 hh時nn分"
std::wstring FormatServerDate(int year, int month, int day, int hour, int minute);

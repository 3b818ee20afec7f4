// Windows side of scripts/run.sh: prepares the demo target and follows one
// update run of the tool from a second program in the same prefix.
//   demo_driver set-version EXE Key=Value...
//   demo_driver drive|watch TARGET_EXE SIGNAL
// "drive" presses the start button and closes the target for the user;
// "watch" only reports what the user does. Both write the file SIGNAL.start
// once the server's details show and SIGNAL.final when the final status
// shows (the script takes its screenshots then; "drive" waits for
// SIGNAL.start.done before it presses start), and print what they saw as
// UTF-8. Exit code 0 when the run completed and the new target runs.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "Driver.h"
#include "Exceptions.h"
#include "FixturePaths.h"
#include "VersionResource.h"
#include "kvlib.h"

namespace {

constexpr const wchar_t* kMainTitle = L"自動バージョンアップ";
constexpr const wchar_t* kMessageTitle = L"メッセージ";
const std::wstring kFinalStatus = L"処理完了!!.....アプリを再起動します.....";

// msvcrt's wide output stops at the first non-ASCII character: write bytes.
void Print(const std::wstring& line) {
    std::string bytes = ToUtf8(line + L"\n");
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

struct TSearch {
    bool (*Match)(HWND window, const std::wstring& title);
    std::wstring Title;
    HWND Found = nullptr;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<TSearch*>(param);
    if (IsWindowVisible(window) && search->Match(window, search->Title)) {
        search->Found = window;
        return FALSE;
    }
    return TRUE;
}

// Any visible top-level window of that title: the tool and the target are
// started by the script, not by this program.
HWND FindShown(const std::wstring& title) {
    TSearch search{[](HWND window, const std::wstring& t) { return WindowText(window) == t; }, title};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

// A message box of the tool: an error ends the demo with its text.
HWND FindBox() {
    TSearch search{[](HWND window, const std::wstring&) {
        wchar_t name[16] = L"";
        GetClassNameW(window, name, 16);
        return std::wstring(name) == kMessageBoxClass && WindowText(window) != kMessageTitle;
    }, {}};
    EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

HWND WaitShown(const std::wstring& title, std::chrono::milliseconds timeout) {
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindShown(title)) != nullptr; }, timeout);
    return found;
}

std::vector<std::wstring> Lines(const std::wstring& text) {
    std::vector<std::wstring> lines;
    size_t from = 0;
    while (from <= text.size()) {
        size_t end = text.find(L"\r\n", from);
        if (end == std::wstring::npos) end = text.size();
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// Tells the script that a moment worth a screenshot has come.
void Signal(const std::wstring& file) {
    HANDLE flag = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (flag != INVALID_HANDLE_VALUE) CloseHandle(flag);
}

int SetVersion(int argc, wchar_t** argv) {
    TVersionStrings strings;
    for (int i = 3; i < argc; ++i) {
        std::wstring pair = argv[i];
        size_t eq = pair.find(L'=');
        if (eq == std::wstring::npos) {
            Print(L"not Key=Value: " + pair);
            return 2;
        }
        strings.emplace_back(pair.substr(0, eq), pair.substr(eq + 1));
    }
    SetVersionStrings(argv[2], strings);
    return 0;
}

int FollowRun(bool drive, const std::wstring& target, const std::wstring& signalFile) {
    // A box at start-up (no server file, ...) comes before or over the main window.
    HWND main = nullptr;
    WaitUntil([&] { return (main = FindShown(kMainTitle)) || FindBox(); }, 60s);
    HWND memo = main ? Control(main, L"Memo1") : nullptr;
    if (memo) WaitUntil([&] { return !WindowText(memo).empty() || FindBox(); }, 15s);
    if (HWND box = FindBox(); box && drive) {
        Print(L"FAIL: the tool shows the box \"" + WindowText(box) + L"\": " + MessageBoxText(box));
        return 1;
    }
    if (!main) {
        Print(L"FAIL: the tool's main window did not show");
        return 1;
    }
    HWND bar = Control(main, L"StatusBar1");
    for (const auto& line : Lines(WindowText(memo))) Print(L"memo: " + line);
    Signal(signalFile + L".start");
    if (drive) {
        WaitUntil([&] { return GetFileAttributesW((signalFile + L".start.done").c_str()) != INVALID_FILE_ATTRIBUTES; },
                  10s);
        PostMessageW(Control(main, L"bbtnStart"), BM_CLICK, 0, 0);
    }

    // A short status may come and go between two looks: the list holds what was seen.
    std::vector<std::wstring> statuses;
    bool messageSeen = false, finalSeen = false;
    HWND lastBox = nullptr;
    auto started = std::chrono::steady_clock::now();
    while (IsWindow(main)) {
        std::wstring status = StatusBarText(bar);
        if (!status.empty() && IsWindow(main) && (statuses.empty() || statuses.back() != status)) {
            statuses.push_back(status);
            if (status == kFinalStatus && !finalSeen) {
                finalSeen = true;
                Signal(signalFile + L".final");
            }
        }
        if (HWND box = FindBox(); box && box != lastBox) {
            lastBox = box;
            Print(L"box \"" + WindowText(box) + L"\": " + MessageBoxText(box));
            // Driven, nobody would answer it.
            if (drive) {
                Print(L"FAIL: the run ended early");
                return 1;
            }
        }
        if (!messageSeen) {
            if (HWND message = FindShown(kMessageTitle)) {
                messageSeen = true;
                for (const wchar_t* name : {L"lblMessage1", L"lblMessage2", L"lblMessage3"})
                    Print(std::wstring(L"message window: ") + WindowText(Control(message, name)));
                if (drive) {
                    if (HWND old = FindShown(fixture_title::japanese)) {
                        Print(L"closing the target's window");
                        PostClose(old);
                    }
                }
            }
        }
        // The user takes their time; a driven run that stalls is a failure.
        if (drive && std::chrono::steady_clock::now() - started > (finalSeen ? 90s : 60s)) {
            Print(L"FAIL: the run did not end in time");
            break;
        }
        Sleep(15);
    }
    for (const auto& status : statuses) Print(L"status: " + status);
    Print(L"(statuses the tool replaces while it is busy, as during the backup and the download,\n"
          L" can pass unseen between two looks)");
    if (!finalSeen) {
        Print(L"FAIL: the final status was not shown");
        return 1;
    }

    std::wstring version = GetVersionInfoString(target, vkFileVersion);
    std::erase(version, L'\0');
    bool window = WaitShown(fixture_title::new_target, 15s) != nullptr;
    Print(L"new target: FileVersion " + version + L", window \"" + fixture_title::new_target + L"\" " +
          (window ? L"found" : L"NOT found"));
    return version == L"2.0.0.0" && window ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring command = argc > 1 ? argv[1] : L"";
    try {
        if (command == L"set-version" && argc >= 4) return SetVersion(argc, argv);
        if ((command == L"drive" || command == L"watch") && argc == 4)
            return FollowRun(command == L"drive", argv[2], argv[3]);
    } catch (const Exception& e) {
        Print(L"FAIL: " + e.Message());
        return 1;
    } catch (const std::exception& e) {
        std::string what = e.what();
        Print(L"FAIL: " + std::wstring(what.begin(), what.end()));
        return 1;
    }
    Print(L"usage: demo_driver set-version EXE Key=Value... | drive|watch TARGET_EXE SIGNAL");
    return 2;
}

#include "WholeRun.h"

#include <windows.h>

#include <atomic>
#include <thread>

#include "BenchSupport.h"
#include "Driver.h"

namespace bench {

namespace {

std::int64_t Ticks(const FILETIME& time) {
    return (static_cast<std::int64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Watches a file by its attributes alone: when it first exists, and the
// last time it was written before it goes again. An open handle would
// collide with the tool's own exclusive opens.
class TFileWatch {
public:
    explicit TFileWatch(std::wstring file) : FFile(std::move(file)), FThread([this] { Watch(); }) {}
    ~TFileWatch() { Stop(); }
    TFileWatch(const TFileWatch&) = delete;
    TFileWatch& operator=(const TFileWatch&) = delete;

    // True once the file has come and gone again.
    bool Gone() const { return FGone; }
    // Seconds from the file's creation to its last write; fails when it was
    // never seen.
    double Stop() {
        FStop = true;
        if (FThread.joinable()) FThread.join();
        if (FCreated == 0 || FLastWrite < FCreated) Fail("the download was not seen");
        return static_cast<double>(FLastWrite - FCreated) / 1e7;
    }

private:
    void Watch() {
        WIN32_FILE_ATTRIBUTE_DATA data;
        while (!FStop) {
            if (GetFileAttributesExW(FFile.c_str(), GetFileExInfoStandard, &data)) {
                if (FCreated == 0) {
                    FILETIME now;
                    GetSystemTimePreciseAsFileTime(&now);
                    FCreated = Ticks(now);
                }
                FLastWrite = Ticks(data.ftLastWriteTime);
            } else if (FCreated != 0) {
                FGone = true;
            }
            // Closely until it appears; then its times are the file system's own.
            Sleep(FCreated == 0 ? 1 : 10);
        }
    }

    std::wstring FFile;
    std::int64_t FCreated = 0, FLastWrite = 0;
    std::atomic<bool> FStop{false}, FGone{false};
    std::thread FThread;
};

}  // namespace

TRunTimes TimeWholeRun(const std::wstring& tool, const std::wstring& target, const std::wstring& download) {
    TProcess process(tool, L"\"" + target + L"\"");
    HWND main = WaitForWindow(process, L"自動バージョンアップ", nullptr, 60s);
    HWND memo = Control(main, L"Memo1");
    if (!WaitUntil([&] { return !WindowText(memo).empty(); }, 60s)) Fail("no server details");
    HWND status = Control(main, L"StatusBar1");
    TFileWatch watch(download);
    auto start = Clock::now();
    PostMessageW(Control(main, L"bbtnStart"), BM_CLICK, 0, 0);
    // The status bar is read through the tool's own thread, which a download
    // lets read it between blocks: it is left alone until the downloaded file
    // has been unpacked and deleted, near the end of the run.
    if (!WaitUntil([&] { return watch.Gone() || !process.Running(); }, 600s)) Fail("the release was not unpacked");
    if (!WaitUntil([&] { return StatusBarText(status) == L"処理完了!!.....アプリを再起動します....."; }, 600s))
        Fail("the run did not complete");
    TRunTimes times{Seconds(start), 0};
    times.Download = watch.Stop();
    if (process.WaitExit(30s) != 0) Fail("the tool did not end with exit code 0");
    return times;
}

}  // namespace bench

// Ends the tool's own process a while after a completed update run.
#pragma once

#include <windows.h>

// Starts running at once and frees itself when its body returns; nobody
// holds a reference to it.
class TTerminateThread {
public:
    TTerminateThread();
    TTerminateThread(const TTerminateThread&) = delete;
    TTerminateThread& operator=(const TTerminateThread&) = delete;

private:
    ~TTerminateThread() = default;
    void Execute();
    static DWORD WINAPI ThreadProc(LPVOID self);
};

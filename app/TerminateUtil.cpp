/*
 * A thread started at construction sleeps TerminateDelayMs, then opens its own process for
 * termination and ends it with exit code 0.
 */
#include "TerminateUtil.h"

#include "Exceptions.h"
#include "Handles.h"

namespace {
constexpr DWORD TerminateDelayMs = 4000;
}

TTerminateThread::TTerminateThread() {
    // Only the handle is closed here; the thread keeps running and owns this object.
    TKernelHandle thread(CreateThread(nullptr, 0, &TTerminateThread::ThreadProc, this, 0, nullptr));
    if (!thread) {
        throw Exception(L"スレッドの作成に失敗しました");
    }
}

DWORD WINAPI TTerminateThread::ThreadProc(LPVOID self) {
    auto* thread = static_cast<TTerminateThread*>(self);
    thread->Execute();
    delete thread;
    return 0;
}

void TTerminateThread::Execute() {
    Sleep(TerminateDelayMs);
    TKernelHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, GetCurrentProcessId()));
    if (!process) {
        return;
    }
    TerminateProcess(process.Get(), 0);
}

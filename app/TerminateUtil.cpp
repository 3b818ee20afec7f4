#include "TerminateUtil.h"

#include "Exceptions.h"

namespace {
constexpr DWORD TerminateDelayMs = 4000;
}

TTerminateThread::TTerminateThread() {
    HANDLE thread = CreateThread(nullptr, 0, &TTerminateThread::ThreadProc, this, 0, nullptr);
    if (thread == nullptr) {
        throw Exception(L"スレッドの作成に失敗しました");
    }
    CloseHandle(thread);
}

DWORD WINAPI TTerminateThread::ThreadProc(LPVOID self) {
    auto* thread = static_cast<TTerminateThread*>(self);
    thread->Execute();
    delete thread;
    return 0;
}

void TTerminateThread::Execute() {
    Sleep(TerminateDelayMs);
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, GetCurrentProcessId());
    if (process == nullptr) {
        return;
    }
    TerminateProcess(process, 0);
    CloseHandle(process);
}

// Holds a module as another program does while an update runs: a library
// it has loaded ("hold_module EVENT LIBRARY"), or, run from a copy of
// itself, its own executable ("hold_module EVENT"). Sets the named event
// once it holds it, then waits to be ended.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    if (argc > 2 && !LoadLibraryW(argv[2])) return 1;
    const HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[1]);
    if (!ready || !SetEvent(ready)) return 1;
    CloseHandle(ready);
    Sleep(INFINITE);
    return 0;
}

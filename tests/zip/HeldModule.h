// Another program that holds a module of a folder: a library it loaded, or
// the executable it runs from (Windows only).
#pragma once

#include <windows.h>

#include <string>

#include "Handles.h"

// The library this build makes for the tests to load, and the holding program.
std::wstring ProbeLibrary();
std::wstring HoldingProgram();

class THeldModule {
public:
    // Runs Program (HoldingProgram or a copy of it) and waits until it holds
    // Library (none: only its own executable); fails the test when it cannot.
    THeldModule(const std::wstring& Program, const std::wstring& Library);
    // Ends the program, which lets go of what it held.
    ~THeldModule();
    THeldModule(const THeldModule&) = delete;
    THeldModule& operator=(const THeldModule&) = delete;

    bool Holds() const { return FHolds; }

private:
    void Start(const std::wstring& Program, const std::wstring& Library);

    TKernelHandle FProcess;
    bool FHolds = false;
};

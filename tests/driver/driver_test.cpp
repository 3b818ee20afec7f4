// The driver's start of a program, which every GUI test goes through: a
// failure that passes is tried again, one that stays names its cause.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "Driver.h"
#include "FixturePaths.h"
#include "ScopeExit.h"
#include "TempFolder.h"

namespace {

// A copy of a fixture program, held open without sharing: until it is let
// go, starting it fails with a sharing violation.
class HeldProgram : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CopyFileW(fixture_exe::no_version, Exe.c_str(), FALSE));
        Held = CreateFileW(Exe.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(Held, INVALID_HANDLE_VALUE);
    }
    void TearDown() override { LetGo(); }
    void LetGo() {
        if (Held != INVALID_HANDLE_VALUE) CloseHandle(Held);
        Held = INVALID_HANDLE_VALUE;
    }

    TTempFolder Temp;
    const std::wstring Exe = Temp / L"held.exe";
    HANDLE Held = INVALID_HANDLE_VALUE;
};

TEST_F(HeldProgram, StartsOnceLetGo) {
    std::thread letGo([this] {
        Sleep(400);
        LetGo();
    });
    TScopeExit join([&] { letGo.join(); });
    TProcess process(Exe, L"");
    EXPECT_NE(WaitForWindow(process, fixture_title::no_version), nullptr);
}

TEST_F(HeldProgram, StillHeldNamesTheProgramAndTheError) {
    try {
        TProcess process(Exe, L"");
        ADD_FAILURE() << "started while held";
    } catch (const TDriverError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find(ToUtf8(Exe)), std::string::npos) << text;
        EXPECT_NE(text.find("error 32 "), std::string::npos) << text;
        EXPECT_NE(text.find("after 5 tries"), std::string::npos) << text;
    }
}

}  // namespace

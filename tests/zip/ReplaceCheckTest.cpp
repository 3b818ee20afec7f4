// Whether a file can be replaced, asked before anything is: the answer is
// the one the rename gives, for each way Windows refuses it (here Wine).
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>

#include "FileSystem.h"
#include "HeldModule.h"
#include "ZipTestSupport.h"

namespace {

// Puts something at the path, as another program would; returns what it
// must hold on to while the rename is tried.
using TStand = std::function<std::shared_ptr<void>(const std::wstring& path)>;

struct ReplaceCase {
    const char* Name;
    const char* FileName;
    TStand Stand;
    // Whether Windows refuses the rename; unknown for a read-only file,
    // which Wine run by root lets be replaced.
    std::optional<bool> Refused;
    friend void PrintTo(const ReplaceCase& c, std::ostream* out) { *out << c.Name; }
};

std::shared_ptr<void> OldFile(const std::wstring& path) {
    WriteBytes(path, "old");
    return nullptr;
}

TStand HeldFile(DWORD sharing) {
    return [sharing](const std::wstring& path) -> std::shared_ptr<void> {
        WriteBytes(path, "old");
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        return std::shared_ptr<void>(file, CloseHandle);
    };
}

// A copy of the holding program at the path, running; with a library,
// that copied to the path and loaded by the holding program.
TStand HeldModule(bool library) {
    return [library](const std::wstring& path) -> std::shared_ptr<void> {
        EXPECT_TRUE(CopyFileW((library ? ProbeLibrary() : HoldingProgram()).c_str(), path.c_str(), FALSE));
        auto held = library ? std::make_shared<THeldModule>(HoldingProgram(), path) : std::make_shared<THeldModule>(path, L"");
        EXPECT_TRUE(held->Holds());
        return held;
    };
}

class ReplaceCheck : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceCheck, AnswersAsTheRenameDoes) {
    const ReplaceCase& c = GetParam();
    TTempFolder dir;
    const std::wstring path = dir / c.FileName, replacement = dir / "new.tmp";
    const std::shared_ptr<void> held = c.Stand(path);
    WriteBytes(replacement, "new");
    int error = 0;
    const bool can = CanReplace(path, error);
    const bool renamed = MoveFileExW(replacement.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
    const DWORD renameError = renamed ? 0 : GetLastError();
    EXPECT_EQ(can, renamed) << "check: " << ToUtf8(SysErrorMessage(error)) << "; rename: " << ToUtf8(SysErrorMessage(renameError));
    if (c.Refused) {
        EXPECT_EQ(!renamed, *c.Refused);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ReplaceCheck,
    testing::Values(ReplaceCase{"OldFile", "data.bin", OldFile, false},
                    ReplaceCase{"NothingThere", "data.bin", [](const std::wstring&) { return nullptr; }, false},
                    ReplaceCase{"HeldWithoutSharing", "data.bin", HeldFile(0), true},
                    ReplaceCase{"HeldSharingRead", "data.bin", HeldFile(FILE_SHARE_READ), true},
                    ReplaceCase{"HeldSharingAll", "data.bin",
                                HeldFile(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE), true},
                    ReplaceCase{"ReadOnly", "data.bin",
                                [](const std::wstring& path) {
                                    WriteBytes(path, "old");
                                    EXPECT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
                                    return nullptr;
                                },
                                std::nullopt},
                    ReplaceCase{"Folder", "data.bin",
                                [](const std::wstring& path) {
                                    EXPECT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
                                    return nullptr;
                                },
                                true},
                    ReplaceCase{"LoadedLibrary", "lib.dll", HeldModule(true), true},
                    ReplaceCase{"RunningExecutable", "app.exe", HeldModule(false), true}),
    CaseName());

}  // namespace

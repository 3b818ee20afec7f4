// Whole update runs under Wine where the unpacking meets what the tool does
// not control: a file of the install that another program holds open or has
// loaded, a target that removes a folder or writes a file as it closes. A run
// that cannot install the release leaves the install as it was, byte for
// byte, and the old target running; one that can, installs it whatever the
// target did to its folder.
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "CaseNames.h"
#include "FileSystem.h"
#include "Files.h"
#include "FixtureStrings.h"
#include "Handles.h"
#include "StringResource.h"
#include "Texts.h"
#include "update_run_support.h"

namespace {

// Every file below a folder with its bytes, and every folder, by path
// relative to it.
using TTree = std::map<std::string, std::string>;
const std::string FolderMark = "<folder>";

const std::string ClosingText = "written as the window closed";  // fixture_app's

// What differs between two trees, one path a line: empty when they are equal.
std::string Differences(const TTree& before, const TTree& after) {
    std::string lines;
    for (const auto& [path, bytes] : before) {
        const auto now = after.find(path);
        if (now == after.end())
            lines += path + ": gone\n";
        else if (now->second != bytes)
            lines += path + ": changed\n";
    }
    for (const auto& [path, bytes] : after)
        if (!before.contains(path)) lines += path + ": new\n";
    return lines;
}

class UnpackFailure : public UpdateRun {
protected:
    // The install as a run must leave it when it fails: all but what the run
    // itself may leave, its backups, its settings and its download, and the
    // running tool's executable, which no release may write (and which a
    // reading through the C++ streams gets wrong under Wine while it runs).
    TTree Installed() const {
        namespace fs = std::filesystem;
        const fs::path root = ToFsPath(AppDir);
        const std::set<std::wstring> own{L"korvane_bkup", L"_Tervast.ini", Release, L"_Tervast64.exe"};
        TTree tree;
        for (auto at = fs::recursive_directory_iterator(root); at != fs::recursive_directory_iterator(); ++at) {
            const std::wstring relative = FromFsPath(fs::relative(at->path(), root));
            if (at.depth() == 0 && own.contains(relative)) {
                at.disable_recursion_pending();
                continue;
            }
            tree[ToUtf8(relative)] = at->is_directory() ? FolderMark : ReadBytes(FromFsPath(at->path()));
        }
        return tree;
    }

    // The target's copy tidies up as its window closes.
    void TidiesUpOnClose(const TResourceStrings& strings) {
        SetStringResources(Target, strings);
        OldTarget = ReadBytes(Target);
    }

    std::wstring Source(const std::wstring& name, const std::string& bytes) const {
        const std::wstring file = Root / (L"src_" + name);
        WriteBytes(file, bytes);
        return file;
    }

    // After a run that ended with an error: it named what failed and wrote
    // the old target back, and names nothing as new; the old target runs
    // again, the tool is idle.
    void ExpectRestored(const std::wstring& text, const std::wstring& named) const {
        const std::wstring first = text.substr(0, text.find(L'\n'));
        EXPECT_NE(first.find(named), std::wstring::npos) << ToUtf8(text);
        EXPECT_NE(text.find(L"元のモジュールをバックアップ " + TodaysBackup() + L" から復元しました"), std::wstring::npos)
            << ToUtf8(text);
        EXPECT_EQ(text.find(L"新しい版"), std::wstring::npos) << ToUtf8(text);
        EXPECT_TRUE(WaitUntil([] { return FindWindowW(nullptr, kOldTitle.c_str()) != nullptr; }))
            << "the restored target is not running";
    }
};

// ------------------------------------------------------------ a file in use

enum class TKeep { OpenUnshared, Loaded };

// Another program keeping a file of the install: this test program holding
// it open without sharing, or the loader with it loaded as a library.
class TKeeper {
public:
    TKeeper(TKeep how, const std::wstring& file) {
        if (how == TKeep::OpenUnshared) {
            FHeld.Reset(CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            if (!FHeld) throw std::runtime_error("cannot hold " + ToUtf8(file));
            return;
        }
        FLoader = std::make_unique<TProcess>(fixture_exe::loader, Quoted(file));
        FWindow = WaitForWindow(*FLoader, fixture_title::loader);
    }
    void LetGo() {
        FHeld.Reset();
        if (!FLoader) return;
        PostClose(FWindow);
        FLoader->WaitExit();
        FLoader.reset();
    }
    ~TKeeper() {
        if (FLoader) FLoader->Kill();
    }

private:
    TKernelHandle FHeld;
    std::unique_ptr<TProcess> FLoader;
    HWND FWindow = nullptr;
};

struct InUseCase {
    const char* Name;
    TKeep Keep;
    const wchar_t* Kept;  // the file kept, which the release replaces after others
    friend void PrintTo(const InUseCase& c, std::ostream* out) { *out << c.Name; }
};

class FileInUse : public UnpackFailure, public testing::WithParamInterface<InUseCase> {};

TEST_P(FileInUse, FailsAndLeavesTheInstallAsItWas) {
    const InUseCase& c = GetParam();
    const std::wstring kept = AppDir + L"\\" + c.Kept;
    WriteBytes(AppDir + L"\\a.dll", "old a");
    WriteBytes(AppDir + L"\\b.dat", "old b");
    if (c.Keep == TKeep::Loaded) {
        ASSERT_TRUE(CopyFileW(fixture_exe::library, kept.c_str(), FALSE));
    } else {
        WriteBytes(kept, "old kept");
    }
    // Files it replaces and adds, a folder it adds, all before the kept one.
    Publish({{L"target.exe", fixture_exe::new_target},
             {L"a.dll", Source(L"a", "new a")},
             {L"added.txt", Source(L"added", "added by the release")},
             {L"b.dat", Source(L"b", "new b")},
             {L"extras/more.txt", Source(L"more", "more")},
             {c.Kept, Source(L"kept", "new kept")}});
    const TTree before = Installed();
    TKeeper keeper(c.Keep, kept);
    TWaitingRun run(*this);
    run.CloseTarget();

    const std::wstring text = run.Tool.ErrorBox();
    keeper.LetGo();
    ExpectRestored(text, kept);
    EXPECT_EQ(Differences(before, Installed()), "");
    EXPECT_EQ(run.Tool.Close(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Unpack, FileInUse,
                         testing::Values(InUseCase{"HeldOpenWithoutSharing", TKeep::OpenUnshared, L"data.bin"},
                                         InUseCase{"LoadedLibrary", TKeep::Loaded, L"lib.dll"}),
                         CaseName());

// ------------------------------------------------------------ a target that tidies up

// The target removes cache\ as its window closes; the check saw it (and
// cache\sub\ too, in some cases), so it planned no folder there.
struct RemovedFolderCase {
    const char* Name;
    const wchar_t* Installed;  // the file that makes the folders the check sees
    bool SubFirst;             // the release's cache/sub/more.dat before cache/index.dat
    friend void PrintTo(const RemovedFolderCase& c, std::ostream* out) { *out << c.Name; }
};

class FolderRemovedOnClose : public UnpackFailure, public testing::WithParamInterface<RemovedFolderCase> {};

TEST_P(FolderRemovedOnClose, IsMadeAgainAndTheReleaseInstalls) {
    const RemovedFolderCase& c = GetParam();
    TidiesUpOnClose({{fixture_string::RemoveOnClose, L"cache"}});
    const std::wstring installed = AppDir + L"\\" + c.Installed;
    std::filesystem::create_directories(ToFsPath(installed).parent_path());
    WriteBytes(installed, "old");
    const std::pair<std::wstring, std::wstring> index{L"cache/index.dat", Source(L"index", "index")},
        more{L"cache/sub/more.dat", Source(L"more", "more")};
    if (c.SubFirst) {
        Publish({{L"target.exe", fixture_exe::new_target}, more, index});
    } else {
        Publish({{L"target.exe", fixture_exe::new_target}, index, more});
    }
    TWaitingRun run(*this);
    run.CloseTarget();

    ExpectCompleted(run.Tool);
    if (HasFailure()) {
        if (HWND box = FindAnyMessageBox(run.Tool.Process.Id()))
            ADD_FAILURE() << "the run ended with: " << ToUtf8(MessageBoxText(box));
        return;
    }
    EXPECT_EQ(ReadBytes(AppDir + L"\\cache\\index.dat"), "index");
    EXPECT_EQ(ReadBytes(AppDir + L"\\cache\\sub\\more.dat"), "more");
}

INSTANTIATE_TEST_SUITE_P(
    Unpack, FolderRemovedOnClose,
    testing::Values(RemovedFolderCase{"IndexFirst", L"cache\\old.dat", false},
                    RemovedFolderCase{"SubFolderFirst", L"cache\\old.dat", true},
                    RemovedFolderCase{"SubFolderSeenTooIndexFirst", L"cache\\sub\\old.dat", false},
                    RemovedFolderCase{"SubFolderSeenTooSubFolderFirst", L"cache\\sub\\old.dat", true}),
    CaseName());

// The target writes a file named cache as its window closes, where the
// release makes a folder: nothing of the release is installed, the
// target's file stays.
TEST_F(UnpackFailure, FileWrittenOnCloseWhereAFolderGoesFailsNamingIt) {
    TidiesUpOnClose({{fixture_string::WriteOnClose, L"cache"}});
    WriteBytes(AppDir + L"\\a.dll", "old a");
    Publish({{L"target.exe", fixture_exe::new_target},
             {L"a.dll", Source(L"a", "new a")},
             {L"added.txt", Source(L"added", "added by the release")},
             {L"cache/index.dat", Source(L"index", "index")},
             {L"later.txt", Source(L"later", "later")}});
    TTree expected = Installed();
    expected["cache"] = ClosingText;
    TWaitingRun run(*this);
    run.CloseTarget();

    const std::wstring text = run.Tool.ErrorBox();
    ExpectRestored(text, AppDir + L"\\cache");
    EXPECT_EQ(Differences(expected, Installed()), "");
    EXPECT_EQ(run.Tool.Close(), 0u);
}

}  // namespace

// A whole unpacking over an earlier version is all or nothing: whatever
// fails before the first file is replaced (a write, a file held open or
// loaded by another program, something in the way that was not there at
// the check) leaves the folder exactly as it was, byte for byte, with no
// temporary file, no added file and no made folder left.
#include <cerrno>
#include <functional>
#include <memory>

#ifdef _WIN32
#include <windows.h>

#include "HeldModule.h"
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#endif

#include "ZipFiles.h"
#include "ZipMessages.h"
#include "ZipNames.h"
#include "ZipTestSupport.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr int kFolderThere = ERROR_ACCESS_DENIED;
#else
constexpr int kFolderThere = EISDIR;
#endif

std::wstring Sys(const std::string& path) { return EntryPath(FromUtf8(path), kPathDelim); }

// An earlier version, and a release that replaces its files, adds files
// and makes folders, in this order.
const std::vector<std::pair<std::string, std::string>> kInstalled = {
    {"app.exe", "old app"}, {"lib.dll", "old lib"}, {"data.bin", "old data"}, {"docs/readme.txt", "old readme"}};
const std::vector<std::pair<std::string, std::string>> kRelease = {
    {"app.exe", "new app"},       {"lib.dll", "new lib"},  {"added.txt", "added"},
    {"plugins/a/x.dll", "plugin"}, {"data.bin", "new data" + std::string(64 * 1024, 'd')},
    {"docs/new/more.txt", "more"}, {"cache/", ""},       {"z.txt", "last added"}};

// What changes after the check, as the target closes or another program
// runs; it returns what must hold on through the unpacking.
using TChange = std::function<std::shared_ptr<void>(const std::wstring& out, const std::wstring& archive)>;

enum class TFault { Zip, Create, Write };  // EZipException, EFCreateError, EWriteError

struct FailureCase {
    const char* Name;
    TChange Change;
    TFault Fault;
    // The error's text, given the folder unpacked into.
    std::function<std::wstring(const std::wstring& out)> Text;
    friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.Name; }
};

std::wstring CreateError(const std::wstring& file, int error) {
    return FormatText(rtl_msg::CreateError, {file, SysErrorMessage(error)});
}

class FailedUnpacking : public testing::TestWithParam<FailureCase> {};

TEST_P(FailedUnpacking, LeavesTheFolderAsItWas) {
    const FailureCase& c = GetParam();
    TTempFolder dir;
    const std::wstring archive = dir / "release.zip", out = dir / "out";
    for (const auto& [name, content] : kInstalled) {
        fs::create_directories(ToFsPath(ExtractFileDir(out + kPathDelim + Sys(name))));
        WriteBytes(out + kPathDelim + Sys(name), content);
    }
    WriteArchive(archive, kRelease, zcStored);
    const TUnpackPlan checked = CheckedPlan(archive, out);
    const std::shared_ptr<void> held = c.Change(out, archive);
    ASSERT_TRUE(checked.IsFor(TUnpackPlan::BaseOf(out), IdentityOf(archive))) << "the plan would not be used";
    const std::map<std::string, std::string> files = ReadTree(out);
    const std::vector<std::wstring> names = Tree(out);

    TFileStream release(archive, TFileMode::fmOpenRead);
    const auto unpack = [&] { UnZip(release, out, checked); };
    switch (c.Fault) {
        case TFault::Zip: ExpectRaises<EZipException>(unpack, c.Text(out)); break;
        case TFault::Create: ExpectRaises<EFCreateError>(unpack, c.Text(out)); break;
        case TFault::Write: ExpectRaises<EWriteError>(unpack, c.Text(out)); break;
    }
    EXPECT_EQ(ReadTree(out), files) << "every file the old one, byte for byte";
    EXPECT_EQ(ToUtf8(Tree(out)), ToUtf8(names)) << "nothing added, no folder made";
}

INSTANTIATE_TEST_SUITE_P(
    Unpack, FailedUnpacking,
    testing::Values(
        FailureCase{"WriteFailsInTheMiddle",
                    [](const std::wstring&, const std::wstring& archive) {
                        SpoilEntryData(archive, 4);
                        return nullptr;
                    },
                    TFault::Zip, [](const std::wstring&) { return FormatText(zip_msg::CrcMismatch, {L"data.bin"}); }},
        FailureCase{"FolderWhereAFileIsReplaced",
                    [](const std::wstring& out, const std::wstring&) {
                        fs::remove(ToFsPath(out + kPathDelim + L"data.bin"));
                        fs::create_directory(ToFsPath(out + kPathDelim + L"data.bin"));
                        return nullptr;
                    },
                    TFault::Create,
                    [](const std::wstring& out) { return CreateError(out + kPathDelim + L"data.bin", kFolderThere); }},
        FailureCase{"FileWhereAFolderIsMade",
                    [](const std::wstring& out, const std::wstring&) {
                        WriteBytes(out + kPathDelim + L"plugins", "the target's own");
                        return nullptr;
                    },
                    TFault::Zip,
                    [](const std::wstring& out) {
                        return FormatText(zip_msg::FileInTheWay,
                                          {L"plugins/a/x.dll", L"plugins", out + kPathDelim + L"plugins"});
                    }},
#ifdef _WIN32
        FailureCase{"FileHeldByAnotherProgram",
                    [](const std::wstring& out, const std::wstring&) -> std::shared_ptr<void> {
                        const HANDLE file = CreateFileW((out + L"\\data.bin").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                                        nullptr, OPEN_EXISTING, 0, nullptr);
                        EXPECT_NE(file, INVALID_HANDLE_VALUE);
                        return std::shared_ptr<void>(file, CloseHandle);
                    },
                    TFault::Create,
                    [](const std::wstring& out) { return CreateError(out + L"\\data.bin", ERROR_SHARING_VIOLATION); }},
        FailureCase{"LibraryLoadedByAnotherProgram",
                    [](const std::wstring& out, const std::wstring&) -> std::shared_ptr<void> {
                        const std::wstring library = out + L"\\lib.dll";
                        EXPECT_TRUE(CopyFileW(ProbeLibrary().c_str(), library.c_str(), FALSE));
                        auto held = std::make_shared<THeldModule>(HoldingProgram(), library);
                        EXPECT_TRUE(held->Holds());
                        return held;
                    },
                    TFault::Create,
                    [](const std::wstring& out) { return CreateError(out + L"\\lib.dll", ERROR_SHARING_VIOLATION); }}
#else
        FailureCase{"ReadOnlyFileToReplace",
                    [](const std::wstring& out, const std::wstring&) {
                        fs::permissions(ToFsPath(out + kPathDelim + L"data.bin"), fs::perms::owner_write,
                                        fs::perm_options::remove);
                        return nullptr;
                    },
                    TFault::Create,
                    [](const std::wstring& out) { return CreateError(out + kPathDelim + L"data.bin", EACCES); }},
        // Files may grow no larger than the first ones: the system refuses
        // the write of the large one, as it refuses one on a full disk.
        FailureCase{"WriteRefusedInTheMiddle",
                    [](const std::wstring&, const std::wstring&) -> std::shared_ptr<void> {
                        auto before = std::make_shared<rlimit>();
                        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, before.get()), 0);
                        std::signal(SIGXFSZ, SIG_IGN);
                        const rlimit small{32 * 1024, before->rlim_max};
                        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
                        return std::shared_ptr<void>(before.get(), [before](void*) {
                            setrlimit(RLIMIT_FSIZE, before.get());
                            std::signal(SIGXFSZ, SIG_DFL);
                        });
                    },
                    TFault::Write,
                    [](const std::wstring& out) {
                        return std::wstring(rtl_msg::WriteError) + L": " + out + kPathDelim + L"data.bin (" +
                               SysErrorMessage(EFBIG) + L")";
                    }}
#endif
        ),
    CaseName());

#ifndef _WIN32
// Keeps a file from being replaced in a way only the rename meets: the
// check of what can be replaced passes it. Needs root on a file system
// that knows the flag.
class TImmutable {
public:
    explicit TImmutable(const std::wstring& file) : FHandle(open(ToUtf8(file).c_str(), O_RDONLY | O_CLOEXEC)) {
        int flags = 0;
        if (FHandle < 0 || ioctl(FHandle, FS_IOC_GETFLAGS, &flags) != 0) return;
        flags |= FS_IMMUTABLE_FL;
        FSet = ioctl(FHandle, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ~TImmutable() {
        int flags = 0;
        if (FSet && ioctl(FHandle, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(FHandle, FS_IOC_SETFLAGS, &flags);
        }
        if (FHandle >= 0) close(FHandle);
    }
    TImmutable(const TImmutable&) = delete;
    TImmutable& operator=(const TImmutable&) = delete;
    bool IsSet() const { return FSet; }

private:
    int FHandle;
    bool FSet = false;
};

// A rename refused after every file was found replaceable (a program that
// opens the file in between): the files renamed before it stay new and the
// error names them, the first few and how many; what is not in place yet
// is taken back.
struct RefusedRenameCase {
    const char* Name;
    int Before;           // files replaced before the refused one
    const wchar_t* List;  // as the error names them
    friend void PrintTo(const RefusedRenameCase& c, std::ostream* out) { *out << c.Name; }
};

class RefusedRename : public testing::TestWithParam<RefusedRenameCase> {};

TEST_P(RefusedRename, NamesTheFilesAlreadyNew) {
    const RefusedRenameCase& c = GetParam();
    TTempFolder dir;
    const std::wstring archive = dir / "release.zip", out = dir / "out", last = out + kPathDelim + L"last.bin";
    ASSERT_TRUE(fs::create_directory(ToFsPath(out)));
    std::vector<std::pair<std::string, std::string>> release;
    std::map<std::string, std::string> expected = {{"last.bin", "old"}};
    for (int i = 1; i <= c.Before; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        WriteBytes(out + kPathDelim + FromUtf8(name), "old");
        release.push_back({name, "new"});
        expected[name] = "new";
    }
    WriteBytes(last, "old");
    release.insert(release.end(), {{"last.bin", "new"}, {"added.txt", "added"}, {"new/x.txt", "added"}});
    WriteArchive(archive, release, zcStored);
    const TImmutable kept(last);
    if (!kept.IsSet()) GTEST_SKIP() << "this file system or account cannot keep a file from being replaced";

    // Nothing new yet: the error of any file that cannot be written.
    const std::wstring fault = *c.List ? FormatText(zip_msg::PartlyReplaced, {last, SysErrorMessage(EPERM), c.List})
                                       : CreateError(last, EPERM);
    ExpectRaises<EFCreateError>([&] { UnZip(archive, out); }, fault);
    EXPECT_EQ(ReadTree(out), expected) << "the renamed new, the rest old, nothing added, no temporary file";
    EXPECT_FALSE(fs::exists(ToFsPath(out + kPathDelim + L"new"))) << "a made folder left";
}

INSTANTIATE_TEST_SUITE_P(Unpack, RefusedRename,
                         testing::Values(RefusedRenameCase{"FirstFile", 0, L""},
                                         RefusedRenameCase{"AfterTwo", 2, L"f1.txt、f2.txt"},
                                         RefusedRenameCase{"AfterSeven", 7, L"f1.txt、f2.txt、f3.txt、f4.txt、f5.txt ほか 2 個"}),
                         CaseName());
#endif

}  // namespace

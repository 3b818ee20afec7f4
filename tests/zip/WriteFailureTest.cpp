// A write that the system refuses names the file and gives the system's
// reason after the writer's own text, whichever writer meets it.
#include <functional>

#include "ZipMessages.h"
#include "ZipStreams.h"
#include "ZipTestSupport.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace {

// The system's device that is always full (Wine maps Z:\ to the root).
#ifdef _WIN32
const std::wstring kFullDevice = L"Z:\\dev\\full";
const int kDiskFull = ERROR_DISK_FULL;
#else
const std::wstring kFullDevice = L"/dev/full";
const int kDiskFull = ENOSPC;
#endif

struct WriteFailureCase {
    const char* Name;
    std::function<void(TStream&)> Write;
    bool ZipRecord;       // the exact-write of a record: EZipException, else EWriteError
    const wchar_t* Text;  // the writer's own text, before the file and the reason
    friend void PrintTo(const WriteFailureCase& c, std::ostream* out) { *out << c.Name; }
};

class WriteFailure : public testing::TestWithParam<WriteFailureCase> {};

TEST_P(WriteFailure, NamesTheFileAndTheSystemsReason) {
    const WriteFailureCase& c = GetParam();
    TFileStream device(kFullDevice, TFileMode::fmOpenReadWrite);
    const std::wstring expected = std::wstring(c.Text) + L": " + kFullDevice + L" (" + SysErrorMessage(kDiskFull) + L")";
    if (c.ZipRecord) {
        ExpectRaises<EZipException>([&] { c.Write(device); }, expected);
    } else {
        ExpectRaises<EWriteError>([&] { c.Write(device); }, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    FullDevice, WriteFailure,
    testing::Values(
        WriteFailureCase{"StreamWrite", [](TStream& s) { s.WriteBuffer("data", 4); }, false, rtl_msg::WriteError},
        WriteFailureCase{"StreamCopy",
                         [](TStream& s) {
                             TBytesStream source(ToBytes(std::string(100000, 'x')));
                             s.CopyFrom(source, source.Size());
                         },
                         false, rtl_msg::WriteError},
        // The stored handler's pass-through stream in between.
        WriteFailureCase{"StoredEntryData",
                         [](TStream& s) {
                             TStoredStream stored(s);
                             stored.WriteBuffer("data", 4);
                         },
                         false, rtl_msg::WriteError},
        WriteFailureCase{"ArchiveRecord",
                         [](TStream& s) {
                             TZipFile zip;
                             zip.Open(s, zmWrite);
                             zip.Add(ToBytes("data"), L"a.txt", zcStored);
                         },
                         true, zip_msg::WriteError}),
    CaseName());

}  // namespace

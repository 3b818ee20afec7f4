// Adding entries: layout, sources, limits and failing archive streams.
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <random>

#include "ZipFiles.h"
#include "ZipMessages.h"
#include "ZipSJIS.h"
#include "ZipTestSupport.h"

namespace fs = std::filesystem;

namespace {

// An archive stream on a disk that fills up after `room` bytes, or that
// refuses to write over what it holds already.
class TFaultyStream : public TBytesStream {
public:
    explicit TFaultyStream(int64_t room, bool refuseOverwrite = false) : FRoom(room), FRefuseOverwrite(refuseOverwrite) {}
    int32_t Write(const void* b, int32_t n) override {
        if (FRefuseOverwrite && Position() < Size()) return 0;
        int32_t allowed = static_cast<int32_t>(std::clamp<int64_t>(FRoom - Position(), 0, n));
        return TBytesStream::Write(b, allowed);
    }
    int64_t FRoom;
    bool FRefuseOverwrite;
};

// Claims 4 GiB without holding them.
class THugeStream : public TStream {
public:
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
    int64_t GetSize() override { return int64_t(1) << 32; }
};

}  // namespace

TEST(AddTest, EntriesFollowEachOtherAndTheDirectoryFollowsThem) {
    TBytesStream s;
    TZipFile zip;
    zip.Open(s, zmWrite);
    zip.Add(ToBytes("first entry"), L"one.txt", zcDeflated);
    zip.Add(ToBytes("second"), L"two.txt", zcStored);
    const auto one = zip.FileInfo(0), two = zip.FileInfo(1);
    EXPECT_EQ(one.LocalHeaderOffset, 0u);
    EXPECT_EQ(two.LocalHeaderOffset, 30u + 7u + one.CompressedSize);
    EXPECT_EQ(one.Flag, 0x0800);
    EXPECT_EQ(one.MadeByVersion, 20);
    EXPECT_EQ(one.CRC32, crc32(0, reinterpret_cast<const Bytef*>("first entry"), 11));
    zip.Close();
    const std::string bytes = Bytes(s.Bytes());
    EXPECT_EQ(bytes.substr(two.LocalHeaderOffset + 30 + 7 + 6, 4), "PK\x01\x02");
    // The local header was patched with the final CRC and sizes.
    TZipFile reader;
    s.SetPosition(0);
    reader.Open(s, zmRead);
    std::unique_ptr<TStream> stream;
    TZipHeader local;
    reader.Read(0, stream, local);
    EXPECT_EQ(local.CRC32, one.CRC32);
    EXPECT_EQ(local.CompressedSize, one.CompressedSize);
    EXPECT_EQ(local.UncompressedSize, 11u);
}

// Entries added with central headers of the caller's: the directory points
// at the local headers that were written, and the archive checks whole.
TEST(AddTest, SeparateCentralHeadersPointAtTheirLocalHeaders) {
    TTempFolder dir;
    const std::wstring archive = dir / "central.zip";
    const std::map<std::string, std::string> contents = {{"one.txt", "first entry\n"}, {"two.txt", "second\n"}};
    {
        TZipFile zip;
        zip.Open(archive, zmWrite);
        for (const auto& [name, content] : contents) {
            TZipHeader local, central;
            local.CompressionMethod = central.CompressionMethod = zcDeflated;
            local.FileName = central.FileName = {name, 65001};
            local.Flag = central.Flag = 0x0800;
            central.ExternalAttributes = 0x20;
            TBytesStream data(ToBytes(content));
            zip.Add(data, local, &central);
        }
        EXPECT_EQ(zip.FileInfo(0).LocalHeaderOffset, 0u);
        EXPECT_EQ(zip.FileInfo(1).LocalHeaderOffset, 30u + 7u + zip.FileInfo(0).CompressedSize);
        EXPECT_EQ(zip.FileInfo(1).ExternalAttributes, 0x20u);
        zip.Close();
    }
    EXPECT_EQ(OutputPaths(VerifyZipFile(archive, dir.Path())), (std::vector<std::string>{"one.txt", "two.txt"}));
    TZipFile zip;
    zip.Open(archive, zmRead);
    for (const auto& [name, content] : contents) {
        TBytes data;
        zip.Read(FromUtf8(name), data);
        EXPECT_EQ(Bytes(data), content);
    }
#ifndef _WIN32
    EXPECT_EQ(std::system(("unzip -tqq '" + ToUtf8(archive) + "'").c_str()), 0);
#endif
}

TEST(AddTest, StreamIsTakenFromItsPositionToItsEnd) {
    TBytesStream source(ToBytes("skip|keep these"));
    source.SetPosition(5);
    TBytesStream s;
    TZipFile zip;
    zip.Open(s, zmWrite);
    zip.Add(source, L"part.txt", zcDeflated);
    EXPECT_EQ(source.Position(), source.Size());
    EXPECT_EQ(zip.FileInfo(0).UncompressedSize, 10u);
    EXPECT_EQ(zip.FileInfo(0).CRC32, crc32(0, reinterpret_cast<const Bytef*>("keep these"), 10));
    zip.Close();
    s.SetPosition(0);
    zip.Open(s, zmRead);
    TBytes data;
    zip.Read(L"part.txt", data);
    EXPECT_EQ(Bytes(data), "keep these");
}

TEST(AddTest, FileEntryIsNamedAfterTheFileAndDatedBefore1980AsZero) {
    TTempFolder dir;
    const std::wstring file = dir / "old.txt";
    WriteBytes(file, "very old");
    fs::last_write_time(ToFsPath(file), fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 60));
    TBytesStream s;
    TZipFile zip;
    zip.Open(s, zmWrite);
    zip.Add(file);
    EXPECT_EQ(zip.FileName(0), L"old.txt");
    EXPECT_EQ(zip.FileInfo(0).ModifiedDateTime, 0u);
    EXPECT_THROW(zip.Add(dir / "missing.txt"), EFOpenError);
    EXPECT_EQ(zip.FileCount(), 1);
}

TEST(AddTest, ArchiveOpenForReadingRefusesAdding) {
    TZipFile zip;
    zip.Open(Peer("infozip_stored.zip"), zmRead);
    ExpectRaises<EZipException>([&] { zip.Add(ToBytes("x"), L"x", zcStored); }, zip_msg::NoFileOpenWrite);
}

// Counts and sizes the records cannot hold are refused before anything is written.
TEST(AddLimitsTest, NameTooLongAndSourceTooLargeWriteNothing) {
    TBytesStream s;
    TZipFile zip;
    zip.Open(s, zmWrite);
    EXPECT_THROW(zip.Add(ToBytes("x"), std::wstring(65536, L'n'), zcStored), EZipException);
    TZipHeader h;
    h.ExtraField.resize(70000);
    TBytesStream data(ToBytes("x"));
    EXPECT_THROW(zip.Add(data, h), EZipException);
    THugeStream huge;
    EXPECT_THROW(zip.Add(huge, L"huge.bin", zcStored), EZipException);
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(zip.FileCount(), 0);
}

TEST(AddLimitsTest, The65536thEntryIsRefused) {
    TBytesStream s;
    TZipFile zip;
    zip.Open(s, zmWrite);
    TBytesStream empty;
    TZipHeader h;
    for (int i = 0; i < 65535; ++i) zip.Add(empty, h);
    const int64_t size = s.Size();
    ExpectRaises<EZipException>([&] { zip.Add(empty, h); }, zip_msg::TooManyEntries);
    EXPECT_EQ(s.Size(), size);
    zip.Close();
    s.SetPosition(0);
    zip.Open(s, zmRead);
    EXPECT_EQ(zip.FileCount(), 65535);
}

struct FaultCase {
    const char* label;
    int64_t room;
    bool refuseOverwrite;
    const char* kind;
    friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.label; }
};

class FailingArchiveTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FailingArchiveTest, FailedAddAddsNoEntryAndTheArchiveStaysUsable) {
    const auto& c = GetParam();
    TFaultyStream s(c.room, c.refuseOverwrite);
    TZipFile zip;
    zip.Open(s, zmWrite);
    if (!c.refuseOverwrite) zip.Add(ToBytes("kept"), L"kept.txt", zcStored);
    std::mt19937 random(7);
    TBytes big(200000);
    for (auto& b : big) b = static_cast<uint8_t>(random());
    try {
        zip.Add(big, L"big.bin", zcDeflated);
        FAIL() << "a write failure went unnoticed";
    } catch (const EWriteError& e) {
        EXPECT_STREQ(c.kind, "EWriteError");
        EXPECT_EQ(e.Message(), L"ストリームへの書き込みエラー");
    } catch (const EZipException& e) {
        EXPECT_STREQ(c.kind, "EZipException");
        EXPECT_EQ(e.Message(), zip_msg::WriteError);
    }
    EXPECT_EQ(zip.FileCount(), c.refuseOverwrite ? 0 : 1);
    if (c.refuseOverwrite) return;
    s.FRoom = INT64_MAX;  // room again: the directory of what was added is written
    zip.Close();
    s.SetPosition(0);
    zip.Open(s, zmRead);
    EXPECT_EQ(zip.FileNames(), std::vector<std::wstring>{L"kept.txt"});
}

INSTANTIATE_TEST_SUITE_P(Faults, FailingArchiveTest,
                         ::testing::Values(FaultCase{"DiskFullInLocalHeader", 50, false, "EZipException"},
                                           FaultCase{"DiskFullInData", 5000, false, "EWriteError"},
                                           FaultCase{"RewriteOfLocalHeader", INT64_MAX, true, "EZipException"}),
                         CaseName());

// Adding entries: layout, sources, limits and failing archive streams.
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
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
        // With refuseOverwrite, a write that starts before the current end stores nothing, so
        // appending works but going back over written bytes does not.
        if (FRefuseOverwrite && Position() < Size()) return 0;
        // Writes are cut to what is left below FRoom: at position 40 with room 50, a write of 100
        // stores 10, and at or past the room it stores 0.
        int32_t allowed = static_cast<int32_t>(std::clamp<int64_t>(FRoom - Position(), 0, n));
        return TBytesStream::Write(b, allowed);
    }
    // Public so that a test can give room back after the failure it caused.
    int64_t FRoom;
    bool FRefuseOverwrite;
};

// Claims a size without holding it.
class THugeStream : public TStream {
public:
    // 1 << 32 is 4,294,967,296, one more than a 32-bit size field can hold.
    explicit THugeStream(int64_t size = int64_t(1) << 32) : FSize(size) {}
    // Nothing can be read from it, so a test using it only passes when the size is refused before
    // any data is needed.
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
    int64_t GetSize() override { return FSize; }

private:
    int64_t FSize;
};

// An archive stream whose first Base bytes read as zeros and are never
// stored: an archive that reaches near 4 GiB without using the memory.
class TFarStream : public TStream {
public:
    explicit TFarStream(int64_t base) : FBase(base), FPosition(base) {}
    int32_t Read(void* buffer, int32_t count) override {
        const int64_t end = std::min<int64_t>(FPosition + count, GetSize());
        auto* out = static_cast<uint8_t*>(buffer);
        // Bytes below FBase come out as zeros and later ones from FTail; reading at or past the
        // end yields 0 bytes because the span is clamped at 0.
        for (int64_t p = FPosition; p < end; ++p) *out++ = p < FBase ? 0 : FTail[static_cast<size_t>(p - FBase)];
        const auto got = static_cast<int32_t>(std::max<int64_t>(end - FPosition, 0));
        FPosition += got;
        return got;
    }
    int32_t Write(const void* buffer, int32_t count) override {
        // The zero region cannot be written, so the far archive's start stays as it is.
        if (FPosition < FBase) return 0;
        const auto at = static_cast<size_t>(FPosition - FBase);
        // Writing past the tail's end grows it, and resize fills any gap left by a seek beyond the
        // end with zeros.
        if (FTail.size() < at + static_cast<size_t>(count)) FTail.resize(at + static_cast<size_t>(count));
        std::memcpy(FTail.data() + at, buffer, static_cast<size_t>(count));
        FPosition += count;
        return count;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        const int64_t base = origin == TSeekOrigin::soBeginning ? 0 : origin == TSeekOrigin::soCurrent ? FPosition : GetSize();
        FPosition = base + offset;
        return FPosition;
    }
    int64_t GetSize() override { return FBase + static_cast<int64_t>(FTail.size()); }
    void SetSize(int64_t size) override { FTail.resize(static_cast<size_t>(size - FBase)); }

private:
    int64_t FBase;
    int64_t FPosition;
    std::vector<uint8_t> FTail;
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
    // A local header is 30 fixed bytes plus the name, 7 for "one.txt", and the compressed data
    // follows, so the second entry starts right after it.
    EXPECT_EQ(two.LocalHeaderOffset, 30u + 7u + one.CompressedSize);
    // Bit 11 (0x0800) of the flag marks the name as UTF-8.
    EXPECT_EQ(one.Flag, 0x0800);
    EXPECT_EQ(one.MadeByVersion, 20);
    EXPECT_EQ(one.CRC32, crc32(0, reinterpret_cast<const Bytef*>("first entry"), 11));
    zip.Close();
    const std::string bytes = Bytes(s.Bytes());
    // The directory starts after the second local header (30 + 7) and its 6 stored bytes, with the
    // central header signature PK 1 2.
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
        // The same arithmetic as for entries added by name: a 37-byte header plus the first
        // entry's compressed data.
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
    // unzip -tqq quietly tests every entry, and exit status 0 means no error was found.
    EXPECT_EQ(std::system(("unzip -tqq '" + ToUtf8(archive) + "'").c_str()), 0);
#endif
}

TEST(AddTest, StreamIsTakenFromItsPositionToItsEnd) {
    TBytesStream source(ToBytes("skip|keep these"));
    // Position 5 skips "skip|", leaving the 10 bytes "keep these".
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
    // Sixty years back lands before 1980, the earliest year a ZIP header's DOS date can hold, so
    // the stored date and time is expected to be 0.
    fs::last_write_time(ToFsPath(file), fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 60));
    TBytesStream s;
    TZipFile zip;
    zip.Open(s, zmWrite);
    zip.Add(file);
    EXPECT_EQ(zip.FileName(0), L"old.txt");
    EXPECT_EQ(zip.FileInfo(0).ModifiedDateTime, 0u);
    EXPECT_THROW(zip.Add(dir / "missing.txt"), EFOpenError);
    // The failed add of the missing file left the count at 1.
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
    // 65536 characters is one more than the 16-bit name length field can hold.
    EXPECT_THROW(zip.Add(ToBytes("x"), std::wstring(65536, L'n'), zcStored), EZipException);
    TZipHeader h;
    // 70000 bytes of extra field likewise overflow its 16-bit length.
    h.ExtraField.resize(70000);
    TBytesStream data(ToBytes("x"));
    EXPECT_THROW(zip.Add(data, h), EZipException);
    THugeStream huge;
    EXPECT_THROW(zip.Add(huge, L"huge.bin", zcStored), EZipException);
    // None of the three refusals wrote a byte to the archive stream.
    EXPECT_EQ(s.Size(), 0);
    EXPECT_EQ(zip.FileCount(), 0);
}

// A size or offset of all ones marks a ZIP64 value, which a reader refuses:
// the writer refuses to write one. Here the archive's only entry starts at
// 0xFFFFFF00, so one that ends at 0xFFFFFFFF would put the directory there.
struct FarEntryCase {
    const char* label;
    int64_t dataSize;  // the stored entry "a" of 31 header bytes
    bool accepted;
    friend void PrintTo(const FarEntryCase& c, std::ostream* out) { *out << c.label; }
};

class FarArchiveTest : public ::testing::TestWithParam<FarEntryCase> {};

TEST_P(FarArchiveTest, WritesNoOffsetTheReaderRefuses) {
    // 0xFFFFFF00 is 255 bytes below 0xFFFFFFFF, the all-ones offset.
    constexpr int64_t kStart = 0xFFFFFF00;
    TFarStream s(kStart);
    {
        TBytesStream empty;
        TZipFile zip;
        zip.Open(empty, zmWrite);
        zip.Close();
        s.SetPosition(kStart);
        // The empty archive's bytes are placed at kStart, so everything before them reads as
        // zeros.
        s.WriteBuffer(empty.Bytes().data(), static_cast<int64_t>(empty.Bytes().size()));
    }
    // The empty archive's end record says its directory starts at 0; point it here.
    uint8_t offset[4];
    PutLE32(offset, static_cast<uint32_t>(kStart));
    // Byte 16 of the end-of-central-directory record is its 4-byte start-of-directory field.
    s.SetPosition(kStart + 16);
    s.WriteBuffer(offset, 4);
    s.SetPosition(0);

    TZipFile zip;
    zip.Open(s, zmReadWrite);
    const std::string data(static_cast<size_t>(GetParam().dataSize), 'x');
    if (!GetParam().accepted) {
        ExpectRaises<EZipException>([&] { zip.Add(ToBytes(data), L"a", zcStored); }, zip_msg::ArchiveTooLarge);
        // The refused add left no entry behind.
        EXPECT_EQ(zip.FileCount(), 0);
        return;
    }
    zip.Add(ToBytes(data), L"a", zcStored);
    zip.Close();
    s.SetPosition(0);
    zip.Open(s, zmRead);
    TBytes back;
    zip.Read(L"a", back);
    EXPECT_EQ(Bytes(back), data);
}

// The directory follows the entry at 0xFFFFFF00 + 31 + dataSize: 223 data bytes put it at
// 0xFFFFFFFE, which is accepted, and 224 put it at 0xFFFFFFFF, which is refused.
INSTANTIATE_TEST_SUITE_P(Offsets, FarArchiveTest,
                         ::testing::Values(FarEntryCase{"DirectoryJustBelowTheMarker", 0xFF - 31 - 1, true},
                                           FarEntryCase{"DirectoryAtTheMarker", 0xFF - 31, false}),
                         CaseName());

TEST(AddLimitsTest, SourceOfAllOnesBytesIsRefused) {
    TBytesStream s;
    TZipFile zip;
    zip.Open(s, zmWrite);
    // 0xFFFFFFFF is the all-ones value that marks a ZIP64 size, so a source one byte short of 4
    // GiB is still refused.
    THugeStream huge(0xFFFFFFFF);
    ExpectRaises<EZipException>([&] { zip.Add(huge, L"huge.bin", zcStored); },
                                L"4,294,967,295 バイト (4 GiB - 1) 以上のデータは Zip ファイルに格納できません: huge.bin");
    EXPECT_EQ(s.Size(), 0);
}

TEST(AddLimitsTest, The65536thEntryIsRefused) {
    TBytesStream s;
    TZipFile zip;
    zip.Open(s, zmWrite);
    TBytesStream empty;
    TZipHeader h;
    // 65535 is the most a 16-bit entry count can hold; every entry uses the same default header
    // and empty source.
    for (int i = 0; i < 65535; ++i) zip.Add(empty, h);
    // The size is recorded so the check below can show that the refused add wrote nothing.
    const int64_t size = s.Size();
    ExpectRaises<EZipException>([&] { zip.Add(empty, h); }, zip_msg::TooManyEntries);
    EXPECT_EQ(s.Size(), size);
    zip.Close();
    s.SetPosition(0);
    zip.Open(s, zmRead);
    // The entries added before the refusal survive closing and reopening.
    EXPECT_EQ(zip.FileCount(), 65535);
}

struct FaultCase {
    const char* label;
    int64_t room;
    bool refuseOverwrite;
    // The exception class the case expects, by name, compared in whichever handler catches.
    const char* kind;
    friend void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.label; }
};

class FailingArchiveTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FailingArchiveTest, FailedAddAddsNoEntryAndTheArchiveStaysUsable) {
    const auto& c = GetParam();
    TFaultyStream s(c.room, c.refuseOverwrite);
    TZipFile zip;
    zip.Open(s, zmWrite);
    // With refuseOverwrite, going back to patch a local header fails, so only the entry under test
    // is added.
    if (!c.refuseOverwrite) zip.Add(ToBytes("kept"), L"kept.txt", zcStored);
    std::mt19937 random(7);
    TBytes big(200000);
    // Random bytes from a fixed seed hardly compress, so the data written for the entry far
    // exceeds a room of 5000 and is the same on every run.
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
    // A failed add leaves the count as it was before.
    EXPECT_EQ(zip.FileCount(), c.refuseOverwrite ? 0 : 1);
    if (c.refuseOverwrite) return;
    s.FRoom = INT64_MAX;  // room again: the directory of what was added is written
    zip.Close();
    s.SetPosition(0);
    zip.Open(s, zmRead);
    EXPECT_EQ(zip.FileNames(), std::vector<std::wstring>{L"kept.txt"});
}

// kept.txt takes 30 + 8 + 4 = 42 bytes, so a room of 50 leaves 8 for big.bin's 37-byte local
// header, while a room of 5000 lets the header through and cuts the data.
INSTANTIATE_TEST_SUITE_P(Faults, FailingArchiveTest,
                         ::testing::Values(FaultCase{"DiskFullInLocalHeader", 50, false, "EZipException"},
                                           FaultCase{"DiskFullInData", 5000, false, "EWriteError"},
                                           FaultCase{"RewriteOfLocalHeader", INT64_MAX, true, "EZipException"}),
                         CaseName());

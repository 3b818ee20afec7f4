// Every path that writes or hands out an entry's data checks that data.
#include "ZipFiles.h"
#include "ZipMessages.h"
#include "ZipTestSupport.h"

namespace fs = std::filesystem;

namespace {

struct DataPath {
    const char* label;
    std::function<void(const std::wstring& archive, const std::wstring& folder)> run;
    bool writesFiles;
    friend void PrintTo(const DataPath& c, std::ostream* out) { *out << c.label; }
};

const DataPath kDataPaths[] = {
    {"ExtractByIndex",
     [](const std::wstring& archive, const std::wstring& folder) {
         TZipFile zip;
         zip.Open(archive, zmRead);
         zip.Extract(1, folder, true);
     },
     true},
    {"ExtractByNameWithoutSubfolders",
     [](const std::wstring& archive, const std::wstring& folder) {
         TZipFile zip;
         zip.Open(archive, zmRead);
         zip.Extract(L"bad.txt", folder, false);
     },
     true},
    {"ExtractAll",
     [](const std::wstring& archive, const std::wstring& folder) {
         TZipFile zip;
         zip.Open(archive, zmRead);
         zip.ExtractAll(folder);
     },
     true},
    {"ExtractZipFile",
     [](const std::wstring& archive, const std::wstring& folder) {
         TZipFile::ExtractZipFile(archive, folder + kPathDelim);
     },
     true},
    {"UnZip", [](const std::wstring& archive, const std::wstring& folder) { UnZip(archive, folder); }, true},
    {"ReadIntoBytes",
     [](const std::wstring& archive, const std::wstring&) {
         TZipFile zip;
         zip.Open(archive, zmRead);
         TBytes data;
         zip.Read(1, data);
     },
     false},
    {"ReadStreamToItsEnd",
     [](const std::wstring& archive, const std::wstring&) {
         TZipFile zip;
         zip.Open(archive, zmRead);
         std::unique_ptr<TStream> stream;
         TZipHeader local;
         zip.Read(L"bad.txt", stream, local);
         std::vector<uint8_t> buffer(4096);
         while (stream->Read(buffer.data(), 4096) == 4096) {
         }
     },
     false},
};

}  // namespace

class CorruptEntryTest : public ::testing::TestWithParam<std::tuple<DataPath, const char*>> {};

// The entry is refused by name. A path that writes files does not put the
// entry's file in place: the older file stays and no temporary file is left.
TEST_P(CorruptEntryTest, IsRefusedAndTheOlderFileStays) {
    const DataPath& path = std::get<0>(GetParam());
    const char* fixture = std::get<1>(GetParam());
    TTempFolder dir;
    const std::wstring folder = dir / "out";
    fs::create_directories(ToFsPath(folder));
    if (path.writesFiles) WriteBytes(folder + kPathDelim + L"bad.txt", "previous release");
    ExpectRaises<EZipException>([&] { path.run(Peer(fixture), folder); },
                                FromUtf8("エントリ bad.txt のデータが壊れています (CRC-32 が一致しません)"));
    auto tree = ReadTree(folder);
    if (path.writesFiles) {
        EXPECT_EQ(tree["bad.txt"], "previous release");
        tree.erase("bad.txt");
        tree.erase("ok.txt");
    }
    EXPECT_TRUE(tree.empty()) << tree.begin()->first;
}

INSTANTIATE_TEST_SUITE_P(Paths, CorruptEntryTest,
                         ::testing::Combine(::testing::ValuesIn(kDataPaths),
                                            ::testing::Values("corrupt_crc_stored.zip", "corrupt_crc_deflate.zip")),
                         [](const auto& info) {
                             std::string fixture = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).label) + "_" +
                                    fixture.substr(0, fixture.find('.'));
                         });

// Data cut short by the end of the archive, or shorter than its size.
TEST(EntryDataTest, BytesOfAnEntryCutShortAreAZipReadError) {
    for (const char* fixture : {"truncated_deflate.zip", "lying_stored.zip", "lying_stored_short.zip"}) {
        SCOPED_TRACE(fixture);
        TZipFile zip;
        zip.Open(Peer(fixture), zmRead);
        TBytes data;
        ExpectRaises<EZipException>([&] { zip.Read(1, data); }, zip_msg::ReadError);
        EXPECT_TRUE(data.empty());
    }
}

// However a caller reads an entry's stream, it hands out no byte beyond the
// recorded size, and the Read that reaches that size checks the CRC-32 and
// that the data ends there.
struct StreamReading {
    const char* label;
    // Reads the stream as a caller might; returns how many bytes it was given.
    std::function<int64_t(TStream& stream, int64_t recorded)> read;
    friend void PrintTo(const StreamReading& c, std::ostream* out) { *out << c.label; }
};

int64_t ReadToTheEnd(TStream& stream, int32_t chunk) {
    std::vector<uint8_t> buffer(static_cast<size_t>(chunk));
    int64_t total = 0;
    for (int32_t got; (got = stream.Read(buffer.data(), chunk)) > 0;) total += got;
    return total;
}

const StreamReading kStreamReadings[] = {
    {"ReadBufferOfTheSizeThenOneMoreRead",
     [](TStream& stream, int64_t recorded) {
         std::vector<uint8_t> buffer(static_cast<size_t>(recorded) + 1000);
         stream.ReadBuffer(buffer.data(), recorded);
         return recorded + stream.Read(buffer.data(), 1000);
     }},
    {"SmallReadsToTheEnd", [](TStream& stream, int64_t) { return ReadToTheEnd(stream, 7); }},
    {"PositionZeroFirst",
     [](TStream& stream, int64_t) {
         stream.SetPosition(0);
         return ReadToTheEnd(stream, 4096);
     }},
};

struct FaultyEntry {
    const char* fixture;
    const char* entry;
    const char* kind;     // "crc": EZipException naming the entry; "size": EReadError
    friend void PrintTo(const FaultyEntry& c, std::ostream* out) { *out << c.fixture; }
};

class EntryStreamTest : public ::testing::TestWithParam<std::tuple<StreamReading, FaultyEntry>> {};

TEST_P(EntryStreamTest, RaisesBeforeAnyByteBeyondTheRecordedSize) {
    const StreamReading& reading = std::get<0>(GetParam());
    const FaultyEntry& entry = std::get<1>(GetParam());
    TZipFile zip;
    zip.Open(Peer(entry.fixture), zmRead);
    const int64_t recorded = zip.FileInfo(zip.IndexOf(FromUtf8(entry.entry))).UncompressedSize;
    std::unique_ptr<TStream> stream;
    TZipHeader local;
    zip.Read(FromUtf8(entry.entry), stream, local);
    int64_t given = -1;
    if (std::string(entry.kind) == "crc") {
        ExpectRaises<EZipException>([&] { given = reading.read(*stream, recorded); },
                                    FromUtf8("エントリ " + std::string(entry.entry) +
                                             " のデータが壊れています (CRC-32 が一致しません)"));
    } else {
        ExpectRaises<EReadError>([&] { given = reading.read(*stream, recorded); }, L"ストリームからの読み取りエラー");
    }
    EXPECT_EQ(given, -1) << "the reader got " << given << " bytes of " << recorded << " without an error";
}

INSTANTIATE_TEST_SUITE_P(
    Readings, EntryStreamTest,
    ::testing::Combine(::testing::ValuesIn(kStreamReadings),
                       ::testing::Values(FaultyEntry{"corrupt_crc_stored.zip", "bad.txt", "crc"},
                                         FaultyEntry{"corrupt_crc_deflate.zip", "bad.txt", "crc"},
                                         FaultyEntry{"deflate_longer.zip", "long.txt", "size"},
                                         FaultyEntry{"descriptor_longer.zip", "bomb.bin", "size"})),
    [](const auto& info) {
        std::string fixture = std::get<1>(info.param).fixture;
        return std::string(std::get<0>(info.param).label) + "_" + fixture.substr(0, fixture.find('.'));
    });

// The same three ways give a sound entry whole, and its stream answers
// where it stands; it refuses any other seek.
TEST(EntryStreamTest, SoundEntryIsReadWholeAndOnlyForwards) {
    for (const StreamReading& reading : kStreamReadings) {
        SCOPED_TRACE(reading.label);
        TZipFile zip;
        zip.Open(Peer("method_high_byte.zip"), zmRead);
        std::unique_ptr<TStream> stream;
        TZipHeader local;
        zip.Read(0, stream, local);
        EXPECT_EQ(reading.read(*stream, 20000), 20000);
        EXPECT_EQ(stream->Position(), 20000);
        EXPECT_EQ(stream->Size(), 20000);
    }
    TZipFile zip;
    zip.Open(Peer("method_high_byte.zip"), zmRead);
    std::unique_ptr<TStream> stream;
    TZipHeader local;
    zip.Read(0, stream, local);
    uint8_t buffer[100];
    stream->ReadBuffer(buffer, 100);
    EXPECT_EQ(stream->Seek(0, TSeekOrigin::soCurrent), 100);
    ExpectRaises<EZipException>([&] { stream->SetPosition(0); },
                                FromUtf8("エントリ d.txt のデータは先頭から順にしか読み取れません"));
    ExpectRaises<EZipException>([&] { stream->Seek(10, TSeekOrigin::soCurrent); },
                                FromUtf8("エントリ d.txt のデータは先頭から順にしか読み取れません"));
}

// An entry whose data runs far past its recorded size is given up right
// after that size on every path that reads it: the rest of its data is
// never read from the archive, let alone inflated.
struct BoundedPath {
    const char* label;
    std::function<void(TZipFile& zip, const std::wstring& folder)> run;
    friend void PrintTo(const BoundedPath& c, std::ostream* out) { *out << c.label; }
};

class BoundedInflationTest : public ::testing::TestWithParam<BoundedPath> {};

TEST_P(BoundedInflationTest, StopsAtTheRecordedSize) {
    TTempFolder dir;
    TFileStream file(Peer("descriptor_longer.zip"), TFileMode::fmOpenRead);
    TCountingStream counted(file);
    TZipFile zip;
    zip.Open(counted, zmRead);
    const int64_t archiveSize = file.Size();
    counted.BytesRead = 0;
    EXPECT_THROW(GetParam().run(zip, dir / "out"), Exception);
    // The deflate stream reads its input 64 KiB at a time.
    EXPECT_LT(counted.BytesRead, 2 * 64 * 1024) << "of " << archiveSize;
    EXPECT_FALSE(IsFile(dir / "out/bomb.bin"));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, BoundedInflationTest,
    ::testing::Values(BoundedPath{"ReadIntoBytes",
                                  [](TZipFile& zip, const std::wstring&) {
                                      TBytes data;
                                      zip.Read(L"bomb.bin", data);
                                  }},
                      BoundedPath{"Extract", [](TZipFile& zip, const std::wstring& folder) { zip.Extract(1, folder); }},
                      BoundedPath{"ExtractAll", [](TZipFile& zip, const std::wstring& folder) { zip.ExtractAll(folder); }},
                      BoundedPath{"Verify", [](TZipFile& zip, const std::wstring& folder) { zip.Verify(folder); }}),
    CaseName());

// An entry of recorded size 0 may never be read (ReadBuffer or CopyFrom of
// its size read nothing): its data and CRC-32 are checked when its stream
// is made.
TEST(EntryStreamTest, EmptyEntryIsCheckedWhenOpened) {
    TTempFolder dir;
    const std::wstring crc = dir / "crc.zip", longer = dir / "longer.zip";
    WriteArchive(crc, {{"empty.txt", ""}}, zcStored);
    PatchFirstEntry(crc, [](std::string& bytes, size_t local, size_t central) {
        bytes[local + 14] = bytes[central + 16] = '\x5A';  // the CRC-32 of no bytes is 0
    });
    WriteArchive(longer, {{"empty.txt", "hello"}}, zcStored);
    PatchFirstEntry(longer, [](std::string& bytes, size_t local, size_t central) {
        bytes[local + 22] = bytes[central + 24] = '\0';  // recorded size 0, five bytes of data
    });
    std::unique_ptr<TStream> stream;
    TZipHeader local;
    TZipFile zip;
    zip.Open(crc, zmRead);
    ExpectRaises<EZipException>([&] { zip.Read(0, stream, local); },
                                FromUtf8("エントリ empty.txt のデータが壊れています (CRC-32 が一致しません)"));
    zip.Open(longer, zmRead);
    ExpectRaises<EReadError>([&] { zip.Read(0, stream, local); }, L"ストリームからの読み取りエラー");
    EXPECT_EQ(stream, nullptr);

    WriteArchive(dir / "sound.zip", {{"empty.txt", ""}}, zcDeflated);
    zip.Open(dir / "sound.zip", zmRead);
    zip.Read(0, stream, local);
    TBytesStream copy;
    EXPECT_EQ(copy.CopyFrom(*stream, 0), 0);
}

// Every path that writes or hands out an entry's data checks that data.
#include "ZipFiles.h"
#include "ZipMessages.h"
#include "ZipTestSupport.h"

namespace {

struct DataPath {
    const char* label;
    std::function<void(const std::wstring& archive, const std::wstring& folder)> run;
    friend void PrintTo(const DataPath& c, std::ostream* out) { *out << c.label; }
};

const DataPath kDataPaths[] = {
    {"ExtractByIndex",
     [](const std::wstring& archive, const std::wstring& folder) {
         TZipFile zip;
         zip.Open(archive, zmRead);
         zip.Extract(1, folder, true);
     }},
    {"ExtractByNameWithoutSubfolders",
     [](const std::wstring& archive, const std::wstring& folder) {
         TZipFile zip;
         zip.Open(archive, zmRead);
         zip.Extract(L"bad.txt", folder, false);
     }},
    {"ExtractAll",
     [](const std::wstring& archive, const std::wstring& folder) {
         TZipFile zip;
         zip.Open(archive, zmRead);
         zip.ExtractAll(folder);
     }},
    {"ExtractZipFile",
     [](const std::wstring& archive, const std::wstring& folder) {
         TZipFile::ExtractZipFile(archive, folder + kPathDelim);
     }},
    {"UnZip", [](const std::wstring& archive, const std::wstring& folder) { UnZip(archive, folder); }},
    {"ReadIntoBytes",
     [](const std::wstring& archive, const std::wstring&) {
         TZipFile zip;
         zip.Open(archive, zmRead);
         TBytes data;
         zip.Read(1, data);
     }},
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
     }},
};

}  // namespace

class CorruptEntryTest : public ::testing::TestWithParam<std::tuple<DataPath, const char*>> {};

// The entry is refused by name and a file being extracted is not put in
// place: the older file stays and no temporary file is left.
TEST_P(CorruptEntryTest, IsRefusedAndTheOlderFileStays) {
    const DataPath& path = std::get<0>(GetParam());
    const char* fixture = std::get<1>(GetParam());
    TTempFolder dir;
    WriteBytes(dir / "bad.txt", "previous release");
    ExpectRaises<EZipException>([&] { path.run(Peer(fixture), dir.Path()); },
                                FromUtf8("エントリ bad.txt のデータが壊れています (CRC-32 が一致しません)"));
    auto tree = ReadTree(dir.Path());
    EXPECT_EQ(tree["bad.txt"], "previous release");
    tree.erase("bad.txt");
    tree.erase("ok.txt");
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

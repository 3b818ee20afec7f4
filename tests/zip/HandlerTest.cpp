// The handler registry, method names and the pass-through stream.
#include "ZipMessages.h"
#include "ZipSJIS.h"
#include "ZipTestSupport.h"

// A raw method number and the display text expected for it; PrintTo names each case by its number.
struct MethodCase {
    int Method;
    const wchar_t* Text;
    friend void PrintTo(const MethodCase& c, std::ostream* out) { *out << "method " << c.Method; }
};

class MethodNameTest : public ::testing::TestWithParam<MethodCase> {};

TEST_P(MethodNameTest, GivesTheDisplayText) {
    // The number is cast straight to TZipCompression, so values such as 11 or 255 also reach
    // CompressionMethodName.
    EXPECT_EQ(CompressionMethodName(static_cast<TZipCompression>(GetParam().Method)), GetParam().Text);
}

// Numbers 11, 99 and 255 have no name and each gives Unknown.
INSTANTIATE_TEST_SUITE_P(Methods, MethodNameTest,
                         ::testing::Values(MethodCase{0, L"Stored"}, MethodCase{8, L"Deflated"},
                                           MethodCase{10, L"Imploded(TERSE)"}, MethodCase{12, L"BZIP2"},
                                           MethodCase{18, L"TERSE"}, MethodCase{98, L"PPMd version I, Rev 1"},
                                           MethodCase{11, L"Unknown"}, MethodCase{99, L"Unknown"},
                                           MethodCase{255, L"Unknown"}),
                         CaseName());

TEST(StoredStreamTest, PassesEverythingThroughToTheWrappedStream) {
    TBytesStream archive(TBytes(1000, 7));
    archive.SetPosition(100);
    {
        TStoredStream stored(archive);
        EXPECT_EQ(stored.Size(), 1000);
        EXPECT_EQ(stored.Position(), 100);
        std::vector<uint8_t> buffer(50000);
        // Only 900 bytes lie between position 100 and the end at 1000, so a 50,000-byte read
        // returns 900.
        EXPECT_EQ(stored.Read(buffer.data(), 50000), 900);
        stored.SetPosition(0);
        EXPECT_EQ(archive.Position(), 0);
    }
    EXPECT_EQ(archive.Position(), 0);  // freeing leaves the wrapped stream alone
}

// Add by compression value raises with the method's display name for a method with no registered
// handler, and the stream stays at size 0 because nothing was written.
TEST(HandlerTest, UnregisteredMethodIsRefusedBeforeAnythingIsWritten) {
    TBytesStream s;
    TZipFile zip;
    zip.Open(s, zmWrite);
    ExpectRaises<EZipException>([&] { zip.Add(ToBytes("x"), L"a", static_cast<TZipCompression>(12)); },
                                L"圧縮方法のサポートが登録されていません: BZIP2");
    ExpectRaises<EZipException>([&] { zip.Add(ToBytes("x"), L"a", static_cast<TZipCompression>(11)); },
                                L"圧縮方法のサポートが登録されていません: Unknown");
    EXPECT_EQ(s.Size(), 0);
    // The core Add meets the lookup itself.
    TZipHeader h;
    h.CompressionMethod = 12;
    TBytesStream data(ToBytes("x"));
    // The Add that takes a header raises the registry lookup's own EListError rather than an
    // EZipException, again before anything is written.
    ExpectRaises<EListError>([&] { zip.Add(data, h); }, L"項目が見つかりません");
    EXPECT_EQ(s.Size(), 0);
}

TEST(HandlerTest, RegisteredMethodIsUsedForAddingAndReading) {
    int made = 0;
    // Both the writing maker and the reading maker wrap the stream in TStoredStream, so the data
    // passes through unchanged and each call adds one to made.
    auto stored = [&made](TStream& s, TZipFile&, TZipHeader&) -> std::unique_ptr<TStream> {
        ++made;
        return std::make_unique<TStoredStream>(s);
    };
    TZipFile::RegisterCompressionHandler(zcLzma, stored, stored);
    TBytesStream s;
    TZipFile zip;
    zip.Open(s, zmWrite);
    zip.Add(ToBytes("plain"), L"a", zcLzma);
    zip.Close();
    s.SetPosition(0);
    zip.Open(s, zmRead);
    TBytes data;
    zip.Read(0, data);
    EXPECT_EQ(Bytes(data), "plain");
    // Two makers were built: one for Add and one for Read.
    EXPECT_EQ(made, 2);
}

// Everyone who holds a registered maker holds the same one, its captured
// state included, and it outlives its replacement in the registry.
TEST(HandlerTest, RegisteredMakerIsSharedByItsHolders) {
    std::vector<int> calls;
    // The mutable count lives inside the lambda, so the numbers pushed into calls show whether all
    // callers reach one shared copy.
    auto counting = [&calls, count = 0](TStream& s, TZipFile&, TZipHeader&) mutable -> std::unique_ptr<TStream> {
        calls.push_back(++count);
        return std::make_unique<TStoredStream>(s);
    };
    TZipFile::RegisterCompressionHandler(zcPpmd, counting, counting);
    const TCompressionHandler held = CompressionHandlers::Get(zcPpmd);
    EXPECT_EQ(held.first.get(), CompressionHandlers::Get(zcPpmd).first.get());

    TBytesStream s;
    TZipFile zip;
    zip.Open(s, zmWrite);
    zip.Add(ToBytes("a"), L"a.txt", zcPpmd);
    zip.Add(ToBytes("b"), L"b.txt", zcPpmd);
    TZipHeader header;
    TBytesStream other;
    (*held.first)(other, zip, header);
    // The two Adds and the direct call continue a single count, so Add uses the same maker object
    // that Get returned.
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));

    auto stored = [](TStream& st, TZipFile&, TZipHeader&) -> std::unique_ptr<TStream> {
        return std::make_unique<TStoredStream>(st);
    };
    TZipFile::RegisterCompressionHandler(zcPpmd, stored, stored);
    (*held.first)(other, zip, header);
    // After the replacement the held maker still runs with its own count, while the Add below uses
    // the new maker and leaves calls unchanged.
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 4}));
    zip.Add(ToBytes("c"), L"c.txt", zcPpmd);
    EXPECT_EQ(calls.size(), 4u);
}

TEST(HandlerTest, EmptyEntrySizesByMethod) {
    TBytesStream s;
    TZipFile zip;
    zip.Open(s, zmWrite);
    zip.Add(TBytes{}, L"deflated", zcDeflated);
    zip.Add(TBytes{}, L"stored", zcStored);
    EXPECT_EQ(zip.FileInfo(0).CompressedSize, 2u);  // the empty final block
    EXPECT_EQ(zip.FileInfo(1).CompressedSize, 0u);
    // The CRC32 of no bytes is 0, whatever the method.
    EXPECT_EQ(zip.FileInfo(0).CRC32, 0u);
    EXPECT_EQ(zip.FileInfo(0).UncompressedSize, 0u);
}

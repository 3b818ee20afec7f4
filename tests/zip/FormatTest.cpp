// Byte layout, the end-record search and the archive object's life.
#include "ZipMessages.h"
#include "ZipSJIS.h"
#include "ZipTestSupport.h"

namespace {

std::string Bytes(TBytesStream& s) { return std::string(s.Bytes().begin(), s.Bytes().end()); }

std::string Le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(uint16_t(v)) + Le16(uint16_t(v >> 16)); }

}  // namespace

// With no entries, Close writes only the 22-byte end record: its signature followed by zero disk
// numbers, entry counts, directory size, directory offset and comment length.
TEST(FormatTest, EmptyArchiveIsTheBareEndRecord) {
    TBytesStream s;
    {
        TZipFile zip;
        zip.Open(s, zmWrite);
        zip.Close();
    }
    EXPECT_EQ(Bytes(s), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST(FormatTest, OneStoredEmptyEntryIsExactly100Bytes) {
    TBytesStream s;
    TZipFile zip;
    zip.Open(s, zmWrite);
    TBytesStream empty;
    TZipHeader h;
    // Bit 11 of the general purpose flag marks a UTF-8 name, which matches code page 65001 for the
    // name bytes.
    h.Flag = 0x0800;
    h.FileName = {"a", 65001};
    zip.Add(empty, h);
    zip.Close();
    // Local header, 30 bytes plus the one-byte name: version 20, the flag, method 0 (stored), zero
    // time and date, and a CRC and both sizes of zero for empty data.
    const std::string local = "PK\x03\x04" + Le16(20) + Le16(0x800) + Le16(0) + Le32(0) + Le32(0) + Le32(0) + Le32(0) +
                              Le16(1) + Le16(0) + "a";
    // Central header, 46 bytes plus the name: version made by, version needed, the local header's
    // fields, zero comment length, disk and attributes, and local header offset 0.
    const std::string central = "PK\x01\x02" + Le16(20) + Le16(20) + Le16(0x800) + Le16(0) + Le32(0) + Le32(0) +
                                Le32(0) + Le32(0) + Le16(1) + Le16(0) + Le16(0) + Le16(0) + Le16(0) + Le32(0) +
                                Le32(0) + "a";
    // End record for one entry: directory size 47 (46 + 1 name byte) at offset 31 (30 + 1, the
    // local header before it); 31 + 47 + 22 = 100.
    const std::string end = "PK\x05\x06" + Le16(0) + Le16(0) + Le16(1) + Le16(1) + Le32(47) + Le32(31) + Le16(0);
    ASSERT_EQ(Bytes(s).size(), 100u);
    EXPECT_EQ(Bytes(s), local + central + end);
}

// Opening in zmReadWrite and closing rewrites the directory, extra fields,
// comments and archive comment at the same offsets.
class RewriteTest : public ::testing::TestWithParam<const char*> {};

// Each peer archive is copied to a temporary file, so the zmReadWrite open never touches the
// shared test data; an archive that is opened and closed without changes must come back identical.
TEST_P(RewriteTest, ReadWriteAndCloseRewritesByteForByte) {
    TTempFolder dir;
    const std::wstring copy = dir / "copy.zip";
    const std::string original = ReadBytes(Peer(GetParam()));
    // Stops the test when the peer file yields no bytes, so two empty results cannot pass as
    // equal.
    ASSERT_FALSE(original.empty());
    WriteBytes(copy, original);
    TZipFile zip;
    zip.Open(copy, zmReadWrite);
    zip.Close();
    EXPECT_EQ(ReadBytes(copy), original);
}

INSTANTIATE_TEST_SUITE_P(Peers, RewriteTest,
                         ::testing::Values("infozip_deflated.zip", "infozip_pipe.zip", "python_comments.zip",
                                           "python_sjis.zip", "names.zip"), CaseName());

// Archive comments of every length up to the field's limit are found again;
// longer ones are cut to 65,535 bytes when written.
class CommentLengthTest : public ::testing::TestWithParam<size_t> {};

TEST_P(CommentLengthTest, ArchiveWithCommentReopens) {
    const size_t length = GetParam();
    std::string comment(length, 'c');
    // Every 97th character becomes a letter (A at 0, T at 97), so a comment read from a shifted
    // position differs from the expected text.
    for (size_t i = 0; i < length; i += 97) comment[i] = char('A' + i % 26);
    TBytesStream s;
    {
        TZipFile zip;
        zip.Open(s, zmWrite);
        zip.Add(ToBytes("data"), L"x.txt", zcStored);
        zip.SetComment(comment);
        zip.Close();
    }
    s.SetPosition(0);
    TZipFile zip;
    zip.Open(s, zmRead);
    // Lengths up to 65,535 come back whole; the 70,000-byte comment comes back as its first 65,535
    // bytes, the most the two-byte length field holds.
    EXPECT_EQ(zip.Comment(), comment.substr(0, 65535));
    ASSERT_EQ(zip.FileCount(), 1);
    TBytes data;
    zip.Read(0, data);
    EXPECT_EQ(Bytes(data), "data");
}

INSTANTIATE_TEST_SUITE_P(Lengths, CommentLengthTest,
                         ::testing::Values(0u, 1u, 1030u, 65513u, 65514u, 65535u, 70000u), CaseName());

// The comment is itself a complete 22-byte end record with zero entries, ending exactly at the
// stream's end; the backward search takes it before the real record, so no entries are listed.
TEST(FormatTest, SignatureInsideTheCommentWinsAsTheNearestToTheEnd) {
    TBytesStream s;
    {
        TZipFile zip;
        zip.Open(s, zmWrite);
        zip.Add(ToBytes("data"), L"x.txt", zcStored);
        zip.SetComment(std::string("PK\x05\x06", 4) + std::string(18, '\0'));
        zip.Close();
    }
    s.SetPosition(0);
    TZipFile zip;
    zip.Open(s, zmRead);
    EXPECT_EQ(zip.FileCount(), 0);
}

TEST(FormatTest, EndRecordCutShortAtTheEndIsPassedOver) {
    TBytesStream s;
    {
        TZipFile zip;
        zip.Open(s, zmWrite);
        zip.Add(ToBytes("data"), L"x.txt", zcStored);
        zip.Close();
    }
    // A signature with only 5 bytes after it: no room for its record.
    s.Seek(0, TSeekOrigin::soEnd);
    s.WriteBuffer("PK\x05\x06\x01\x02\x03\x04\x05", 9);
    s.SetPosition(0);
    TZipFile zip;
    zip.Open(s, zmRead);
    // The search passes over the truncated signature and finds the real end record, so the one
    // entry is still listed.
    EXPECT_EQ(zip.FileCount(), 1);
}

struct BadArchiveCase {
    const char* label;
    std::string bytes;
    const wchar_t* message;
    friend void PrintTo(const BadArchiveCase& c, std::ostream* out) { *out << c.label; }
};

class BadArchiveTest : public ::testing::TestWithParam<BadArchiveCase> {};

TEST_P(BadArchiveTest, OpenRaisesAndLeavesTheObjectClosed) {
    const auto& c = GetParam();
    TBytesStream s(ToBytes(c.bytes));
    TZipFile zip;
    ExpectRaises<EZipException>([&] { zip.Open(s, zmRead); }, c.message);
    // A failed Open leaves the object closed, and IndexOf then reports no match instead of
    // raising.
    EXPECT_EQ(zip.Mode(), zmClosed);
    EXPECT_EQ(zip.IndexOf(L"x.txt"), -1);
}

// In CentralCutShort the end record claims a 6-byte directory at offset 0, which holds only a
// central signature and two bytes instead of a 46-byte header.
INSTANTIATE_TEST_SUITE_P(
    Archives, BadArchiveTest,
    ::testing::Values(
        BadArchiveCase{"Empty", "", zip_msg::StreamReadError},
        BadArchiveCase{"FourBytes", "PK\x05\x06", zip_msg::ReadError},
        BadArchiveCase{"NoEndRecord", std::string(3000, 'x'), zip_msg::ReadError},
        // The end record promises one central header at offset 0, where there is none.
        BadArchiveCase{"NoCentralHeader", std::string("PK\x05\x06\0\0\0\0\x01\0\x01\0\0\0\0\0\0\0\0\0\0\0", 22),
                       zip_msg::InvalidCentralHeader},
        // No entries, but a directory offset far past the end record.
        BadArchiveCase{"DirectoryBeyondTheEnd", std::string("PK\x05\x06\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xB0\0\0", 22),
                       zip_msg::ReadError},
        // A central header cut short by the end of the stream.
        BadArchiveCase{"CentralCutShort",
                       std::string("PK\x01\x02\0\0", 6) + std::string("PK\x05\x06\0\0\0\0\x01\0\x01\0\x06\0\0\0\0\0\0\0\0\0", 22),
                       zip_msg::ReadError}),
    CaseName());

TEST(FormatTest, Zip64ArchiveIsRefused) {
    TZipFile zip;
    ExpectRaises<EZipException>([&] { zip.Open(Peer("zip64.zip"), zmRead); }, zip_msg::Zip64Archive);
    EXPECT_EQ(zip.Mode(), zmClosed);
}

// A ZIP64 locator before the end record: read when the classic fields hold
// true values, refused when one holds the marker of a value kept in ZIP64.
struct LocatorCase {
    const char* label;
    size_t fieldOffset;  // in the end record; 0: left as written
    std::string marker;
    bool refused;
    friend void PrintTo(const LocatorCase& c, std::ostream* out) { *out << c.label; }
};

class Zip64LocatorTest : public ::testing::TestWithParam<LocatorCase> {};

TEST_P(Zip64LocatorTest, OnlyMarkersInClassicFieldsAreRefused) {
    const auto& c = GetParam();
    TBytesStream written;
    {
        TZipFile zip;
        zip.Open(written, zmWrite);
        zip.Add(ToBytes("data"), L"x.txt", zcDeflated);
        zip.Close();
    }
    std::string bytes = Bytes(written);
    const size_t endPos = bytes.size() - 22;
    // A 20-byte ZIP64 locator: its signature, disk 0, an 8-byte offset written as endPos followed
    // by a zero high half, and one disk in total; inserting it moves the end record 20 bytes
    // later.
    const std::string locator = "PK\x06\x07" + Le32(0) + Le32(uint32_t(endPos)) + Le32(0) + Le32(1);
    bytes.insert(endPos, locator);
    // Field offsets 8, 12 and 16 cover both two-byte entry counts under one four-byte marker, the
    // directory size and the directory offset.
    if (c.fieldOffset) bytes.replace(endPos + locator.size() + c.fieldOffset, c.marker.size(), c.marker);
    TBytesStream s(ToBytes(bytes));
    TZipFile zip;
    if (c.refused) {
        ExpectRaises<EZipException>([&] { zip.Open(s, zmRead); }, zip_msg::Zip64Archive);
        return;
    }
    zip.Open(s, zmRead);
    TBytes data;
    zip.Read(0, data);
    EXPECT_EQ(Bytes(data), "data");
}

INSTANTIATE_TEST_SUITE_P(Fields, Zip64LocatorTest,
                         ::testing::Values(LocatorCase{"TrueValues", 0, "", false},
                                           LocatorCase{"EntryCount", 8, "\xFF\xFF\xFF\xFF", true},
                                           LocatorCase{"DirectorySize", 12, "\xFF\xFF\xFF\xFF", true},
                                           LocatorCase{"DirectoryOffset", 16, "\xFF\xFF\xFF\xFF", true}),
                         CaseName());

// A zmReadWrite open of an empty stream starts an archive with no entries; closing it writes just
// the 22-byte end record.
TEST(FormatTest, ReadWriteOnAnEmptyStreamWritesTheEndRecord) {
    TBytesStream s;
    TZipFile zip;
    zip.Open(s, zmReadWrite);
    EXPECT_EQ(zip.FileCount(), 0);
    zip.Close();
    EXPECT_EQ(s.Size(), 22);
}

TEST(FormatTest, ShortenedDirectoryLeavesNoOldEndRecordBehind) {
    TBytesStream s;
    {
        TZipFile zip;
        zip.Open(s, zmWrite);
        zip.Add(ToBytes("data"), L"x.txt", zcStored);
        zip.SetComment("a long comment that will be shortened");
        zip.Close();
    }
    {
        TZipFile zip;
        s.SetPosition(0);
        zip.Open(s, zmReadWrite);
        // With the comment cleared, the rewritten archive is shorter than the one it replaces; the
        // reopen below must still find one entry and an empty comment.
        zip.SetComment("");
        zip.Close();
    }
    s.SetPosition(0);
    TZipFile zip;
    zip.Open(s, zmRead);
    EXPECT_EQ(zip.Comment(), "");
    EXPECT_EQ(zip.FileCount(), 1);
}

// Close on a never-opened object does nothing, even twice; the accessors raise NoFileOpen, and
// Open with zmClosed as the mode is an invalid argument.
TEST(FormatTest, ClosedObjectRefusesAccessorsAndIgnoresASecondClose) {
    TZipFile zip;
    zip.Close();
    zip.Close();
    ExpectRaises<EZipException>([&] { zip.FileCount(); }, zip_msg::NoFileOpen);
    ExpectRaises<EZipException>([&] { zip.FileInfos(); }, zip_msg::NoFileOpen);
    ExpectRaises<EZipException>([&] { zip.FileName(0); }, zip_msg::NoFileOpen);
    TBytesStream s;
    ExpectRaises<EZipException>([&] { zip.Open(s, zmClosed); }, zip_msg::InvalidArgument);
}

TEST(FormatTest, OpenWithZmClosedFirstFinishesTheOpenArchive) {
    TBytesStream s;
    TZipFile zip;
    zip.Open(s, zmWrite);
    // The zmClosed open first finishes the write archive, so its 22-byte end record is in the
    // stream before the error is raised and the object is closed.
    ExpectRaises<EZipException>([&] { zip.Open(s, zmClosed); }, zip_msg::InvalidArgument);
    EXPECT_EQ(s.Size(), 22);
    EXPECT_EQ(zip.Mode(), zmClosed);
}

// IsValid answers false for a missing file and for a two-byte file instead of raising, and true
// for a real archive.
TEST(FormatTest, IsValidNeverRaises) {
    TTempFolder dir;
    EXPECT_FALSE(TZipFile::IsValid(dir / "missing.zip"));
    WriteBytes(dir / "short.zip", "PK");
    EXPECT_FALSE(TZipFile::IsValid(dir / "short.zip"));
    EXPECT_TRUE(TZipFile::IsValid(Peer("infozip_stored.zip")));
}

// Opening reads the end-record window and the central directory, nothing else.
TEST(FormatTest, OpeningALargeArchiveReadsOnlyItsTailAndDirectory) {
    TBytesStream archive;
    {
        TZipFile zip;
        zip.Open(archive, zmWrite);
        // Each entry holds 4 << 20 = 4,194,304 bytes, so reading any entry data during Open would
        // go far past the bound checked below.
        TBytes big(4 << 20, 0x5A);
        zip.Add(big, L"big1.bin", zcStored);
        zip.Add(big, L"big2.bin", zcStored);
        zip.Close();
    }
    archive.SetPosition(0);
    TCountingStream counting(archive);
    TZipFile zip;
    zip.Open(counting, zmRead);
    ASSERT_EQ(zip.FileCount(), 2);
    // Each central header is 46 fixed bytes plus an 8-byte name such as big1.bin: 2 * 54 = 108
    // bytes.
    const int64_t directory = 2 * (46 + 8);
    EXPECT_LE(counting.BytesRead, 1028 + 4 + directory);
}

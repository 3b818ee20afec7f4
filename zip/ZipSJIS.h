// ZIP archives with Shift-JIS or UTF-8 entry names: the archive object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "FileStream.h"
#include "Streams.h"
#include "ZipHandlers.h"
#include "ZipOutputs.h"
#include "ZipRecords.h"
#include "ZipStreams.h"

// One archive at a time, opened on a file or on a caller's stream.
//
// Destruction closes an archive that is still open, which in a writing mode
// writes the central directory. A destructor cannot raise, so a failure of
// that write is dropped there: call Close() explicitly wherever the result
// matters. Destruction is left to close only on paths where another
// exception is already on its way to the caller.
class TZipFile {
public:
    TZipFile();
    ~TZipFile();
    TZipFile(const TZipFile&) = delete;
    TZipFile& operator=(const TZipFile&) = delete;

    void Open(const std::wstring& ZipFileName, TZipMode OpenMode);
    void Open(TStream& ZipFileStream, TZipMode OpenMode);
    void Close();
    static bool IsValid(const std::wstring& ZipFileName);

    TZipMode Mode() const { return FMode; }
    // The central directory read when opened, as a plan made of it records it.
    const TArchiveIdentity& Identity() const { return FArchive; }
    int32_t FileCount() const;
    TZipHeader FileInfo(int32_t Index) const;
    std::vector<TZipHeader> FileInfos() const;
    // The archive comment as stored: bytes without a code page.
    const std::string& Comment() const { return FComment; }
    void SetComment(std::string value) { FComment = std::move(value); }

    std::wstring FileName(int32_t Index) const;
    std::vector<std::wstring> FileNames() const;
    std::wstring FileComment(int32_t Index) const;
    void SetFileComment(int32_t Index, const std::wstring& Value);
    bool UTF8Support() const { return FUTF8Support; }
    void SetUTF8Support(bool Value);
    int32_t IndexOf(const std::wstring& FileName) const;

    static void RegisterCompressionHandler(TZipCompression Compression, TStreamConstructor CompressStream,
                                           TStreamConstructor DecompressStream);

    // The stream hands out exactly the entry's recorded size, read from its
    // start onwards; the Read that reaches that size checks that the data
    // ends there and that its CRC-32 is the recorded one (for an empty
    // entry, Read itself checks both).
    void Read(int32_t Index, std::unique_ptr<TStream>& Stream, TZipHeader& LocalHeader);
    void Read(const std::wstring& FileName, std::unique_ptr<TStream>& Stream, TZipHeader& LocalHeader);
    void Read(int32_t Index, TBytes& Bytes);
    void Read(const std::wstring& FileName, TBytes& Bytes);
    void Extract(int32_t Index, const std::wstring& Path = L"", bool CreateSubdirs = true);
    void Extract(const std::wstring& FileName, const std::wstring& Path = L"", bool CreateSubdirs = true);
    void ExtractAll(const std::wstring& Path = L"");
    // The same after a check whose walk asked the disk below Path
    // (TZipOutputs::Walk with a probe) of this archive: what it found is not
    // asked again. With a plan of another archive or folder, as
    // ExtractAll(Path).
    void ExtractAll(const std::wstring& Path, const TUnpackPlan& Checked);
    static void ExtractZipFile(const std::wstring& ZipFileName, const std::wstring& Path);
    // Makes every check of ExtractAll(Path) and reads every entry's data to
    // its end without writing anything; EZipException naming the entry on
    // the first fault. Returns what ExtractAll would write.
    TZipOutputs Verify(const std::wstring& Path);

    void Add(TStream& Data, TZipHeader LocalHeader, PZipHeader CentralHeader = nullptr);
    void Add(const std::wstring& FileName, const std::wstring& ArchiveFileName = L"",
             TZipCompression Compression = zcDeflated);
    void Add(const TBytes& Data, const std::wstring& ArchiveFileName, TZipCompression Compression = zcDeflated);
    void Add(TStream& Data, const std::wstring& ArchiveFileName, TZipCompression Compression = zcDeflated);
    static void ZipDirectoryContents(const std::wstring& ZipFileName, const std::wstring& Path,
                                     TZipCompression Compression = zcDeflated);

private:
    void ReadCentralDirectory();
    bool FindEndOfCentralDirectory(TZipEndRecord& EndRecord, int64_t& EndRecordPos);
    void CheckReadable() const;
    void CheckWritable() const;
    void CheckIndex(int32_t Index) const;
    void CheckExtractable(int32_t Index) const;
    // With a probe, the walk keeps what stands on disk as the plan of
    // unpacking below Path.
    TZipOutputs CheckArchive(const std::wstring& Path, bool NameEntryInFaults, const TZipOutputs::TProbe& Probe = {});
    int64_t LocalExtentEnd(int32_t Index);
    std::unique_ptr<TEntryStream> OpenEntry(int32_t Index, TZipHeader& LocalHeader);
    void TestEntry(int32_t Index);
    void ExtractOne(int32_t Index, const std::wstring& Path, bool CreateSubdirs);
    void ExtractPlanned(const std::wstring& Base, const TUnpackPlan& Plan);

    TZipMode FMode = zmClosed;
    TStream* FStream = nullptr;
    std::unique_ptr<TFileStream> FFileStream;
    int64_t FStartFileData = 0;
    int64_t FEndFileData = 0;
    std::vector<TZipHeader> FFiles;
    TArchiveIdentity FArchive;  // of the central directory read
    std::string FComment;
    bool FUTF8Support = true;
};

// What the ZIP tests share beyond the common test support: the archives made
// by other tools, archives made here, whole folders, a counting stream.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "CodePage.h"
#include "FileSystem.h"
#include "Files.h"
#include "Raises.h"
#include "Streams.h"
#include "TempFolder.h"
#include "Texts.h"
#include "ZipRecords.h"
#include "ZipSJIS.h"

// A file made by make_fixtures.py at build time.
std::wstring Peer(const std::string& name);
// Every file below a folder: path relative to it with '/' (UTF-8) -> content.
std::map<std::string, std::string> ReadTree(const std::wstring& folder);

std::string Bytes(const TBytes& b);
// A new archive file holding these entries (UTF-8 name, content) in this order.
void WriteArchive(const std::wstring& fileName, const std::vector<std::pair<std::string, std::string>>& entries,
                  TZipCompression compression = zcDeflated);
TBytes ToBytes(const std::string& s);
// Changes the bytes of an archive's first entry in place: patch gets the
// whole file and the offsets of that entry's local and central headers.
void PatchFirstEntry(const std::wstring& archive,
                     const std::function<void(std::string& bytes, size_t local, size_t central)>& patch);

// Flips the first byte of the data of the archive's entry at that index
// (stored), so that its CRC-32 fails as it is unpacked; the central
// directory stays as it was.
void SpoilEntryData(const std::wstring& archive, int index);
// The plan of a check of the archive into the folder, whose walk asked the
// disk, as the update run makes it; and the archive as a plan records it.
TUnpackPlan CheckedPlan(const std::wstring& archive, const std::wstring& folder);
TArchiveIdentity IdentityOf(const std::wstring& archive);

// The paths of files an unpacking would write, in UTF-8 with '\' separators
// and in the order of their entries.
std::vector<std::string> OutputPaths(TZipOutputs outputs);

// Counts the bytes read through it.
class TCountingStream : public TStream {
public:
    explicit TCountingStream(TStream& inner) : FInner(inner) {}
    int32_t Read(void* b, int32_t n) override {
        int32_t got = FInner.Read(b, n);
        BytesRead += got;
        return got;
    }
    int32_t Write(const void* b, int32_t n) override { return FInner.Write(b, n); }
    int64_t Seek(int64_t o, TSeekOrigin s) override { return FInner.Seek(o, s); }
    int64_t BytesRead = 0;

private:
    TStream& FInner;
};

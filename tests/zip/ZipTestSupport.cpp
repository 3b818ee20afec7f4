/*
 * Helpers the ZIP tests share: they locate fixture files, read a folder back as a map of relative
 * path to content for comparison, damage archives in place to provoke header or CRC failures,
 * build an unpack plan the way an update check does, and write small archives from in-memory
 * entries.
 */
#include "ZipTestSupport.h"

#include <algorithm>

#include <filesystem>

#include "ZipFiles.h"
#include "ZipSJIS.h"

namespace fs = std::filesystem;

std::wstring Peer(const std::string& name) { return FromUtf8(ZIP_PEER_DIR) + kPathDelim + FromUtf8(name); }

std::map<std::string, std::string> ReadTree(const std::wstring& folder) {
    std::map<std::string, std::string> tree;
    fs::path root = ToFsPath(folder);
    // A folder that does not exist reads as an empty tree, so a test can compare it against an
    // empty map.
    if (!fs::exists(root)) return tree;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        std::wstring rel = FromFsPath(e.path().lexically_relative(root));
        // Separators become '/' so keys match archive entry names whatever the platform writes.
        for (auto& c : rel)
            if (c == L'\\') c = L'/';
        tree[ToUtf8(rel)] = ReadBytes(FromFsPath(e.path()));
    }
    return tree;
}

std::string Bytes(const TBytes& b) { return std::string(b.begin(), b.end()); }
TBytes ToBytes(const std::string& s) { return TBytes(s.begin(), s.end()); }

void PatchFirstEntry(const std::wstring& archive,
                     const std::function<void(std::string& bytes, size_t local, size_t central)>& patch) {
    std::string bytes = ReadBytes(archive);
    // Offset of the first central directory header; the first entry's local header is taken to be
    // at offset 0.
    const size_t central = bytes.find("PK\x01\x02");
    // A failed ASSERT_NE returns from this helper only, so the patch is not applied and nothing is
    // written back.
    ASSERT_NE(central, std::string::npos);
    patch(bytes, 0, central);
    WriteBytes(archive, bytes);
}

void SpoilEntryData(const std::wstring& archive, int index) {
    std::string bytes = ReadBytes(archive);
    size_t local = 0;
    for (int i = 0; i <= index; ++i) {
        // Each search after the first starts past the previous signature, so index 2 lands on the
        // third local header signature in the file.
        local = bytes.find("PK\x03\x04", i == 0 ? 0 : local + 4);
        ASSERT_NE(local, std::string::npos);
    }
    const auto le16 = [&bytes](size_t at) {
        return static_cast<size_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
    };
    // The data begins after the 30-byte fixed local header, the name (length at +26) and the extra
    // field (length at +28); a name of 5 bytes and no extra field put it at local+35.
    bytes[local + 30 + le16(local + 26) + le16(local + 28)] ^= 1;
    WriteBytes(archive, bytes);
}

TUnpackPlan CheckedPlan(const std::wstring& archive, const std::wstring& folder) {
    TFileStream held(archive, TFileMode::fmOpenRead);
    TZipOutputs outputs = VerifyZipFile(held, folder);
    outputs.Walk({}, folder, StandingAt);
    return outputs.TakePlan();
}

TArchiveIdentity IdentityOf(const std::wstring& archive) {
    TZipFile zip;
    zip.Open(archive, zmRead);
    return zip.Identity();
}

std::vector<std::string> OutputPaths(TZipOutputs outputs) {
    std::vector<std::pair<int32_t, std::string>> files;
    outputs.Walk([&files](const TOutputNode& node) {
        if (node.Kind == TOutputKind::File) files.emplace_back(node.Entry, ReplaceAll(std::string(node.PathUtf8), "/", "\\"));
    });
    // The pairs sort by entry index first, so the paths come out in the order of their entries.
    std::sort(files.begin(), files.end());
    std::vector<std::string> paths;
    for (auto& [entry, path] : files) paths.push_back(std::move(path));
    return paths;
}

void WriteArchive(const std::wstring& fileName, const std::vector<std::pair<std::string, std::string>>& entries,
                  TZipCompression compression) {
    TZipFile zip;
    zip.Open(fileName, zmWrite);
    for (const auto& [name, content] : entries) zip.Add(ToBytes(content), FromUtf8(name), compression);
    zip.Close();
}

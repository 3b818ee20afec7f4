/*
 * Provides the file helpers the zip tests share: a randomly named temporary folder that is removed
 * with its contents on destruction, paths below it built from UTF-8 names, whole-file reads and
 * writes as byte strings, a snapshot of a folder tree, and an archive writer built on TZipFile.
 * ReadTree reads each file through ReadFileBytes, and WriteArchive turns each name and content
 * into the types that Add takes.
 */
#include "TestSupport.h"

#include <fstream>
#include <random>

#include "ZipSJIS.h"

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device rd;
    // Two random numbers in the name make a clash with another run unlikely; create_directories
    // reuses an existing folder instead of failing.
    fs::path p = fs::temp_directory_path() / ("zip_test_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(p);
    FPath = FromFsPath(p);
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; whatever cannot be removed is
    // left in place.
    fs::remove_all(ToFsPath(FPath), ec);
}

std::wstring TempDir::operator/(const std::string& utf8Name) const {
    std::wstring name = W(utf8Name);
    // "a/b.txt" becomes a\b.txt where the delimiter is a backslash.
    for (auto& c : name)
        if (c == L'/') c = kPathDelim;
    return FPath + kPathDelim + name;
}

// The path is relative to the working directory.
std::wstring Peer(const std::string& name) { return W("peer") + kPathDelim + W(name); }

std::string ReadFileBytes(const std::wstring& fileName) {
    std::ifstream in(ToFsPath(fileName), std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::wstring& fileName, const std::string& bytes) {
    std::ofstream out(ToFsPath(fileName), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::wstring& fileName) { return fs::exists(ToFsPath(fileName)); }

std::map<std::string, std::string> ReadTree(const std::wstring& folder) {
    std::map<std::string, std::string> tree;
    fs::path root = ToFsPath(folder);
    // A missing folder gives an empty map rather than an exception.
    if (!fs::exists(root)) return tree;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        // Folders are skipped, so an empty folder leaves no trace in the map.
        if (!e.is_regular_file()) continue;
        std::wstring rel = FromFsPath(e.path().lexically_relative(root));
        for (auto& c : rel)
            if (c == L'\\') c = L'/';
        tree[U(rel)] = ReadFileBytes(FromFsPath(e.path()));
    }
    return tree;
}

std::string Bytes(const TBytes& b) { return std::string(b.begin(), b.end()); }
TBytes ToBytes(const std::string& s) { return TBytes(s.begin(), s.end()); }

void WriteArchive(const std::wstring& fileName, const std::vector<std::pair<std::string, std::string>>& entries,
                  TZipCompression compression) {
    TZipFile zip;
    zip.Open(fileName, zmWrite);
    // Entries are added in the order given, all with the same compression.
    for (const auto& [name, content] : entries) zip.Add(ToBytes(content), W(name), compression);
    zip.Close();
}

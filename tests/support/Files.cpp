/*
 * Reads and writes whole files in binary mode and tells whether a name is a file or a folder,
 * passing each wide name through ToFsPath first. Opening or flushing failures raise
 * std::runtime_error naming the file in UTF-8. The two queries pass an error_code, so a missing or
 * inaccessible path gives false instead of throwing.
 */
#include "Files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "CodePage.h"
#include "FileSystem.h"

std::string ReadBytes(const std::wstring& fileName) {
    std::ifstream in(ToFsPath(fileName), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + ToUtf8(fileName));
    // Binary mode keeps line endings exactly as stored, and the iterator pair reads every byte up
    // to end of file.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::wstring& fileName, const std::string& bytes) {
    std::ofstream out(ToFsPath(fileName), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open or a short write leaves the stream bad and flush then reports it, so every
    // write failure reaches this one check.
    if (!out.flush()) throw std::runtime_error("cannot write " + ToUtf8(fileName));
}

bool IsFile(const std::wstring& fileName) {
    std::error_code error;
    return std::filesystem::is_regular_file(ToFsPath(fileName), error);
}

bool IsFolder(const std::wstring& name) {
    std::error_code error;
    return std::filesystem::is_directory(ToFsPath(name), error);
}

std::vector<std::wstring> Tree(const std::wstring& folder) {
    const std::filesystem::path root = ToFsPath(folder);
    std::vector<std::wstring> paths;
    // Without an error_code the iterator throws std::filesystem::filesystem_error when the folder
    // is missing or cannot be read.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        paths.push_back(entry.path().lexically_relative(root).wstring());
    std::sort(paths.begin(), paths.end());
    return paths;
}

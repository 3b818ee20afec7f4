/*
 * Makes a fresh folder in the system's temporary folder by trying random names until
 * create_directory makes a new one, and keeps its wide name. The destructor first adds owner write
 * permission to everything below it, then removes the whole tree. Operator/ builds names below the
 * folder with the system delimiter.
 */
#include "TempFolder.h"

#include <filesystem>
#include <random>
#include <stdexcept>

#include "CodePage.h"
#include "FileSystem.h"

namespace fs = std::filesystem;

TTempFolder::TTempFolder() {
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    // create_directory returns false when the name exists already, so a clash just draws two more
    // random numbers; after 100 clashes the constructor throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = base / ("tervast-test-" + std::to_string(random()) + "-" + std::to_string(random()));
        if (fs::create_directory(candidate)) {
            FPath = FromFsPath(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder in " + base.string());
}

TTempFolder::~TTempFolder() {
    // Errors go into the error_code instead of being thrown, because an exception escaping a
    // destructor terminates the program; a folder already gone just ends the loop.
    std::error_code error;
    // A read-only file would stop remove_all on Windows.
    for (auto it = fs::recursive_directory_iterator(ToFsPath(FPath), error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, error);
    fs::remove_all(ToFsPath(FPath), error);
}

std::wstring TTempFolder::operator/(const std::wstring& name) const {
    std::wstring path = FPath + kPathDelim + name;
    // Only characters after the folder's own name are converted, so the stored prefix is kept;
    // with delimiter '\\', "a/b" becomes FPath\\a\\b.
    for (size_t i = FPath.size(); i < path.size(); ++i)
        if (path[i] == L'/') path[i] = kPathDelim;
    return path;
}

std::wstring TTempFolder::operator/(const std::string& utf8Name) const { return *this / FromUtf8(utf8Name); }

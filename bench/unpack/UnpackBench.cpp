// Unpacking a release of many small files: UnZip against a bare loop of our
// own that reads the same archive with zlib and writes the same files, in
// place (into an empty folder) or beside each file and renamed over it
// (over an earlier version); or, as an unpacking that is all or nothing
// must, every file beside first, then each old one asked whether it can be
// replaced, then each renamed over it. Each mode prints its seconds.
//   unpack_bench unzip <archive> <folder>
//   unpack_bench loop <archive> <folder> inplace|beside|allfirst
// Builds natively and for Windows (run under Wine).
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "CodePage.h"
#include "ZipFiles.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "unpack_bench: %s\n", message.c_str());
    std::exit(1);
}

// The few calls of the system the bare loop makes.
#ifdef _WIN32
constexpr char kDelim = '\\';
std::wstring Wide(const std::string& path) { return FromUtf8(path); }
void MakeFolder(const std::string& path) {
    if (!CreateDirectoryW(Wide(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        Fail("cannot make " + path);
}
// A new file, as UnZip makes each one: never over another.
void WriteWhole(const std::string& path, const std::vector<unsigned char>& data) {
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) Fail("cannot create " + path);
    DWORD put = 0;
    const bool ok = data.empty() || WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &put, nullptr);
    CloseHandle(file);
    if (!ok || put != data.size()) Fail("cannot write " + path);
}
void Rename(const std::string& from, const std::string& to) {
    if (!MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) Fail("cannot rename " + to);
}
// The question the unpacking asks before it renames anything.
void AskReplaceable(const std::string& path) {
    HANDLE file = CreateFileW(Wide(path).c_str(), DELETE | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) Fail("cannot replace " + path);
    CloseHandle(file);
}
#else
constexpr char kDelim = '/';
void MakeFolder(const std::string& path) {
    struct stat st {};
    if (mkdir(path.c_str(), 0777) != 0 && !(stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        Fail("cannot make " + path);
}
void WriteWhole(const std::string& path, const std::vector<unsigned char>& data) {
    const int file = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file < 0) Fail("cannot create " + path);
    const bool ok = write(file, data.data(), data.size()) == static_cast<ssize_t>(data.size());
    close(file);
    if (!ok) Fail("cannot write " + path);
}
void Rename(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) Fail("cannot rename " + to);
}
void AskReplaceable(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) Fail("cannot replace " + path);
}
#endif

uint32_t Le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct TEntry {
    std::string Name;
    uint16_t Method;
    uint32_t Crc, Packed, Size, Offset;
};

// The central directory of an archive without a comment, as Info-ZIP writes it.
std::vector<TEntry> ReadDirectory(std::FILE* archive) {
    unsigned char end[22];
    if (std::fseek(archive, -22, SEEK_END) != 0 || std::fread(end, 1, 22, archive) != 22 || Le32(end) != 0x06054b50)
        Fail("no end record (an archive with a comment?)");
    std::vector<unsigned char> directory(Le32(end + 12));
    std::fseek(archive, static_cast<long>(Le32(end + 16)), SEEK_SET);
    if (std::fread(directory.data(), 1, directory.size(), archive) != directory.size()) Fail("short directory");
    std::vector<TEntry> entries;
    for (size_t at = 0; at + 46 <= directory.size();) {
        const unsigned char* h = directory.data() + at;
        const size_t nameLength = Le16(h + 28);
        entries.push_back({std::string(reinterpret_cast<const char*>(h + 46), nameLength), Le16(h + 10),
                           Le32(h + 16), Le32(h + 20), Le32(h + 24), Le32(h + 42)});
        at += 46 + nameLength + Le16(h + 30) + Le16(h + 32);
    }
    return entries;
}

// Reads an entry's data and inflates it, with its CRC-32 checked.
void EntryData(std::FILE* archive, const TEntry& e, std::vector<unsigned char>& packed, std::vector<unsigned char>& data) {
    unsigned char local[30];
    std::fseek(archive, static_cast<long>(e.Offset), SEEK_SET);
    if (std::fread(local, 1, 30, archive) != 30) Fail("short local header");
    std::fseek(archive, Le16(local + 26) + Le16(local + 28), SEEK_CUR);
    packed.resize(e.Packed);
    if (std::fread(packed.data(), 1, packed.size(), archive) != packed.size()) Fail("short data");
    data.resize(e.Size);
    if (e.Method == 0) {
        data = packed;
    } else {
        z_stream z{};
        inflateInit2(&z, -15);
        z.next_in = packed.data();
        z.avail_in = static_cast<uInt>(packed.size());
        z.next_out = data.data();
        z.avail_out = static_cast<uInt>(data.size());
        const int result = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        if (result != Z_STREAM_END || z.avail_out != 0) Fail("bad data in " + e.Name);
    }
    if (crc32(0, data.data(), static_cast<uInt>(data.size())) != e.Crc) Fail("bad CRC-32 in " + e.Name);
}

enum class TLoop { InPlace, Beside, AllFirst };

// The bare loop: every entry's folders made once, each file written in place,
// or beside its place and renamed over it at once or after all are written.
void Loop(const std::string& archiveName, std::string folder, TLoop how) {
    std::FILE* archive = std::fopen(archiveName.c_str(), "rb");
    if (!archive) Fail("cannot open " + archiveName);
    if (folder.back() != kDelim) folder += kDelim;
    std::set<std::string> made;
    std::vector<std::string> beside;
    std::vector<unsigned char> packed, data;
    for (const TEntry& e : ReadDirectory(archive)) {
        std::string path = e.Name;
        for (char& c : path)
            if (c == '/') c = kDelim;
        for (size_t cut = path.find(kDelim); cut != std::string::npos; cut = path.find(kDelim, cut + 1))
            if (made.insert(path.substr(0, cut)).second) MakeFolder(folder + path.substr(0, cut));
        if (path.back() == kDelim) continue;
        EntryData(archive, e, packed, data);
        if (how == TLoop::InPlace) {
            WriteWhole(folder + path, data);
            continue;
        }
        WriteWhole(folder + path + ".~tmp", data);
        if (how == TLoop::Beside)
            Rename(folder + path + ".~tmp", folder + path);
        else
            beside.push_back(folder + path);
    }
    std::fclose(archive);
    for (const std::string& path : beside) AskReplaceable(path);
    for (const std::string& path : beside) Rename(path + ".~tmp", path);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const auto start = Clock::now();
    try {
        if (mode == "unzip" && argc == 4) {
            UnZip(FromUtf8(argv[2]), FromUtf8(argv[3]));
        } else if (mode == "loop" && argc == 5) {
            const std::string how = argv[4];
            if (how != "inplace" && how != "beside" && how != "allfirst") Fail("no loop " + how);
            Loop(argv[2], argv[3], how == "inplace" ? TLoop::InPlace : how == "beside" ? TLoop::Beside : TLoop::AllFirst);
        } else {
            Fail("usage: unpack_bench unzip <archive> <folder> | loop <archive> <folder> inplace|beside|allfirst");
        }
    } catch (const std::exception& error) {
        Fail(error.what());
    }
    std::printf("%.3f\n", std::chrono::duration<double>(Clock::now() - start).count());
    return 0;
}

#include "EntryFiles.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "Exceptions.h"
#include "FileSystem.h"
#include "ZipNames.h"

namespace {

constexpr int32_t kCopyBlock = 256 * 1024;
#ifdef _WIN32
constexpr int kFileExists = 80;  // ERROR_FILE_EXISTS
#else
constexpr int kFileExists = EEXIST;
#endif

}  // namespace

// The entry stream itself stops at the recorded size and checks it and the
// CRC-32, so one loop serves every entry, with a data descriptor or not.
void CopyEntryData(TEntryStream& data, TStream& out) {
    // A block no larger than the entry: archives of many small files should
    // not pay for a large buffer each.
    const auto blockSize = static_cast<int32_t>(std::clamp<int64_t>(data.Size(), 1, kCopyBlock));
    const auto block = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(blockSize));
    for (;;) {
        const int32_t got = data.Read(block.get(), blockSize);
        if (got == 0) break;
        out.WriteBuffer(block.get(), got);
    }
}

std::wstring BesideName(const std::wstring& out, int suffix) {
    return out + kTemporarySuffix + (suffix ? std::to_wstring(suffix) : L"");
}

// An entry unpacked before may itself carry the name we would take first.
// Taken names are skipped as their creation meets them; the names a check
// allows for are all there is.
std::unique_ptr<TFileStream> CreateBeside(const std::wstring& out, int& suffix,
                                          const std::function<void()>& makeFolder) {
    for (int n = 0; n <= kMaxTemporarySuffixNumber; ++n) {
        if (auto file = TFileStream::CreateNew(BesideName(out, n), &out, makeFolder)) {
            suffix = n;
            return file;
        }
    }
    throw EFCreateError(FormatText(rtl_msg::CreateError, {ExpandFileName(out), SysErrorMessage(kFileExists)}));
}

void RemoveQuietly(const std::wstring& fileName) {
    std::error_code ec;
    std::filesystem::remove(ToFsPath(fileName), ec);
}

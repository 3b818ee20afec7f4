/*
 * Each check finds the free space available to the caller on the volume of the folder being
 * written into, along with that volume's cluster size. It then asks DiskRoom for the bytes the
 * step needs and raises when they exceed the free space. A volume that cannot report its free
 * space lets the check pass. The cluster size falls back from the folder to its volume mount
 * point, then to 4096.
 */
#include "RoomCheck.h"

#include <windows.h>

#include "CodePage.h"
#include "DiskRoom.h"
#include "Exceptions.h"
#include "FileSystem.h"
#include "Paths.h"

namespace {

constexpr uint64_t UsualClusterSize = 4096;

struct TVolumeSpace {
    uint64_t Free = 0;
    uint64_t ClusterSize = UsualClusterSize;
};

uint64_t ClusterSizeOf(const std::wstring& path) {
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    // 0 marks a failure, which QueryVolume answers with a fallback.
    if (!GetDiskFreeSpaceW(path.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters)) return 0;
    // For example, 8 sectors of 512 bytes give 4096.
    return static_cast<uint64_t>(sectorsPerCluster) * bytesPerSector;
}

// Asked of the folder itself, not of its drive's root: a volume may be
// mounted on a folder.
bool QueryVolume(const std::wstring& folder, TVolumeSpace& space) {
    ULARGE_INTEGER available{};
    // This is the free space available to the calling user, which quotas can make smaller than the
    // volume's total free space.
    if (!GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return false;
    space.Free = available.QuadPart;
    uint64_t cluster = ClusterSizeOf(folder);
    // When the folder itself yields no cluster size, the mount point of its volume is asked
    // instead.
    if (cluster == 0) {
        wchar_t root[MAX_PATH] = {};
        if (GetVolumePathNameW(folder.c_str(), root, MAX_PATH)) cluster = ClusterSizeOf(root);
    }
    if (cluster != 0) space.ClusterSize = cluster;
    return true;
}

// The size of the file at that path; 0 when there is none.
uint64_t FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    // A folder at that path counts as no file.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return 0;
    // The size is joined from its two 32-bit halves.
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void Demand(const std::wstring& what, const std::wstring& folder, uint64_t needed, const TVolumeSpace& space) {
    if (needed > space.Free) throw Exception(NoRoomMessage(what, folder, needed, space.Free));
}

}  // namespace

void CheckRoomForBackup(const std::wstring& Target) {
    const std::wstring folder = ExtractFilePath(Target);
    TVolumeSpace space;
    if (!QueryVolume(folder, space)) return;
    // The byte length of the name in UTF-8 goes to BackupRoom, together with the file's size and
    // the cluster size.
    const uint64_t nameBytes = ToUtf8(ExtractFileName(Target)).size();
    Demand(L"バックアップを作成", folder, BackupRoom(FileSize(Target), nameBytes, space.ClusterSize), space);
}

void CheckRoomForDownload(const std::wstring& File, uint64_t Length) {
    const std::wstring folder = ExtractFilePath(File);
    TVolumeSpace space;
    if (!QueryVolume(folder, space)) return;
    // The size of the existing File is passed too, because the download replaces it.
    Demand(L"リリースをダウンロード", folder, DownloadRoom(Length, FileSize(File), space.ClusterSize), space);
}

void CheckRoomForUnpacking(const std::wstring& Folder, const std::vector<uint64_t>& Sizes, uint64_t Freed) {
    const std::wstring folder = IncludeTrailingDelimiter(Folder);
    TVolumeSpace space;
    if (!QueryVolume(folder, space)) return;
    Demand(L"リリースを解凍", folder, UnpackingRoom(Sizes, Freed, space.ClusterSize), space);
}

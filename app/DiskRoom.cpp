/*
 * Works out the free space each update step needs before it writes anything. OnDisk rounds every
 * size up to whole clusters. The backup adds a worst-case deflate size and the zip records to the
 * copy. The download and the unpacking subtract what they replace or free, with zero as the floor.
 * NoRoomMessage shows the figures with thousands separators.
 */
#include "DiskRoom.h"

#include <cstddef>

#include "Exceptions.h"

namespace {

// The fixed parts of a one-entry archive as ZipDirectory writes it.
constexpr uint64_t LocalHeaderBytes = 30;
constexpr uint64_t CentralHeaderBytes = 46;
constexpr uint64_t EndRecordBytes = 22;

// "29,360,128"
std::wstring Grouped(uint64_t value) {
    std::wstring digits = std::to_wstring(value);
    // Walks leftward so that an insertion does not shift the places still to come. For 29360128,
    // commas go in at 5 and then at 2, which gives 29,360,128.
    for (auto i = static_cast<std::ptrdiff_t>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), L",");
    return digits;
}

}  // namespace

uint64_t OnDisk(uint64_t Size, uint64_t ClusterSize) {
    if (ClusterSize == 0) return Size;
    // Rounds up to a multiple: 5000 bytes with 4096-byte clusters gives (5000+4095)/4096 = 2
    // clusters, or 8192 bytes, and 0 stays 0.
    return (Size + ClusterSize - 1) / ClusterSize * ClusterSize;
}

uint64_t DeflateBound(uint64_t Size) {
    // zlib's compressBound: its tight bound for these settings with room to spare.
    return Size + (Size >> 12) + (Size >> 14) + (Size >> 25) + 13;
}

uint64_t BackupRoom(uint64_t TargetSize, uint64_t NameBytes, uint64_t ClusterSize) {
    const uint64_t archive =
        DeflateBound(TargetSize) + LocalHeaderBytes + CentralHeaderBytes + EndRecordBytes + 2 * NameBytes;
    return OnDisk(TargetSize, ClusterSize) + OnDisk(archive, ClusterSize);
}

uint64_t DownloadRoom(uint64_t Length, uint64_t ExistingSize, uint64_t ClusterSize) {
    const uint64_t needed = OnDisk(Length, ClusterSize), replaced = OnDisk(ExistingSize, ClusterSize);
    // A smaller download than the file it replaces needs no room; the subtraction is only done
    // when it cannot wrap below zero.
    return needed > replaced ? needed - replaced : 0;
}

uint64_t UnpackingRoom(const std::vector<uint64_t>& Sizes, uint64_t Freed, uint64_t ClusterSize) {
    uint64_t written = 0;
    for (const uint64_t size : Sizes) written += OnDisk(size, ClusterSize);
    const uint64_t freed = OnDisk(Freed, ClusterSize);
    return written > freed ? written - freed : 0;
}

std::wstring NoRoomMessage(const std::wstring& What, const std::wstring& Folder, uint64_t Needed, uint64_t Free) {
    return FormatText(L"ディスクの空き領域が足りないため、%sできません\n"
                      L"%s に %s バイトの空きが必要ですが、空きは %s バイトです\n"
                      L"アプリには手を付けていません",
                      {What, Folder, Grouped(Needed), Grouped(Free)});
}

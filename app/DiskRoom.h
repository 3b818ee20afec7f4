// How much free space each step of an update run needs before it writes:
// plain arithmetic over sizes and the volume's cluster size. RoomCheck.h
// asks the volume and raises.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a file of Size bytes takes on a volume: whole clusters.
uint64_t OnDisk(uint64_t Size, uint64_t ClusterSize);

// The most that raw deflate (zlib's default settings) makes of Size bytes.
uint64_t DeflateBound(uint64_t Size);

// The backup holds the copy of the target and, while it is packed, the
// archive beside it: one stored name, local and central header, end record.
uint64_t BackupRoom(uint64_t TargetSize, uint64_t NameBytes, uint64_t ClusterSize);

// The download replaces a file of its name (ExistingSize, 0 when none).
uint64_t DownloadRoom(uint64_t Length, uint64_t ExistingSize, uint64_t ClusterSize);

// One file that the unpacking writes, and the size of the file it replaces
// (0 when none).
struct TUnpackedFile {
    uint64_t Size = 0;
    uint64_t Replaced = 0;
};

// The unpacking writes each file, in order, beside the one it replaces and
// then renames it over that one, or in its place when it replaces none (no
// file beside either way); Freed is already gone when it starts (the
// target's executable). The room needed is the highest point of that, less
// Freed: for each file, what the files before it added net plus its own size.
uint64_t UnpackingRoom(const std::vector<TUnpackedFile>& Files, uint64_t Freed, uint64_t ClusterSize);

// The error of a step that does not fit: what it cannot do, where, what it
// needs and what is free there.
std::wstring NoRoomMessage(const std::wstring& What, const std::wstring& Folder, uint64_t Needed, uint64_t Free);

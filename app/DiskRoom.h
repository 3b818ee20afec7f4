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

// The unpacking writes every file of the release (Sizes, in bytes) before it
// renames any into place: a new file in its place, a replacing one beside
// the one it replaces, so that every new version stands beside its old one
// at once. Freed is already gone when it starts (the target's executable).
// The room needed is what it writes, less Freed.
uint64_t UnpackingRoom(const std::vector<uint64_t>& Sizes, uint64_t Freed, uint64_t ClusterSize);

// The error of a step that does not fit: what it cannot do, where, what it
// needs and what is free there.
std::wstring NoRoomMessage(const std::wstring& What, const std::wstring& Folder, uint64_t Needed, uint64_t Free);

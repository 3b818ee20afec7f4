// The room checks of an update run: before a step writes, the free space
// that the tool may use on the volume of the folder it writes into, against
// what the step needs (DiskRoom.h). Each raises Exception naming what was
// needed and what is free there, and has written nothing. When the volume
// cannot tell its free space the check is passed: a write that then fails
// still names its file and the reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DiskRoom.h"

// The copy of the target and its archive, in the target's folder.
void CheckRoomForBackup(const std::wstring& Target);
// The download of Length bytes into File (replacing a file of that name).
void CheckRoomForDownload(const std::wstring& File, uint64_t Length);
// What unpacking the release into Folder writes, the size of each file;
// Freed bytes (the target's executable) are gone by then.
void CheckRoomForUnpacking(const std::wstring& Folder, const std::vector<uint64_t>& Sizes, uint64_t Freed);

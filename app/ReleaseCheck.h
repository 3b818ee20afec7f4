// What the update run makes sure of before it closes the target: that the
// target can be replaced by unpacking into the tool's folder at all, and
// that the downloaded release would unpack whole and bring a new executable.
#pragma once

#include <string>
#include <vector>

#include "ZipSJIS.h"

// The target's path relative to Folder, with '\' separators. Raises
// Exception naming both when the target lies outside Folder: unpacking
// there could never replace it.
std::wstring TargetPathInFolder(const std::wstring& Target, const std::wstring& Folder);

// Reads the whole archive (every entry's data, sizes and CRC-32, names,
// duplicates, overlaps) as unpacking it into Folder would, and checks that
// it writes Executable, a path relative to Folder, compared as Windows
// compares file names. Returns every file it would write, with its size, in
// the order it writes them. Raises Exception naming the archive and what is
// wrong; nothing is written.
std::vector<TZipOutputFile> CheckRelease(const std::wstring& Archive, const std::wstring& Folder,
                                         const std::wstring& Executable);

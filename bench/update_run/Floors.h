// The floors of the tool's parts: what each part could take at best on this
// machine, measured with the bare libraries alone.
#pragma once

#include <string>

namespace bench {

// zlib raw deflate of the file with its CRC-32 (the backup's work), seconds.
double DeflateFile(const std::wstring& file);
// zlib raw inflate of the archive's first entry, with or without the CRC-32
// of what it gives (the check's and the unpacking's work), seconds.
double InflateFirstEntry(const std::wstring& archive, bool withCrc);
// GET of the address with a bare WinHTTP read loop into the file, from the
// file's creation to its close (the download's work), seconds.
double WinHttpReadLoop(const std::wstring& address, const std::wstring& file);

}  // namespace bench

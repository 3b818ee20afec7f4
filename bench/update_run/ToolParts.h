// The tool's own parts of an update run, each alone, as the run calls them.
#pragma once

#include <string>

namespace bench {

// ZipDirectory of the folder into the archive (the backup), seconds.
double ZipFolder(const std::wstring& archive, const std::wstring& folder);

struct TFetchTimes {
    double Whole;  // HEAD and GET, as the run's download step sends them
    double Get;    // from the file's creation to its close
};
// The tool's HTTP client fetching the address into the file, the way the
// download step does it: HEAD, then GET of the address it reached into a
// file stream, with a progress handler; after the HEAD of the start-up,
// which is not timed.
TFetchTimes FetchWithClient(const std::wstring& address, const std::wstring& file);

// VerifyZipFile of the archive (the check before the wait), seconds.
double VerifyArchive(const std::wstring& archive);
// UnZip of the archive into the folder (the unpacking), seconds.
double UnZipArchive(const std::wstring& archive, const std::wstring& folder);

}  // namespace bench

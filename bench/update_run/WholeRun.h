// A whole update run of the real tool, timed from outside.
#pragma once

#include <string>

namespace bench {

struct TRunTimes {
    double Whole;     // from the click to the final status
    double Download;  // the downloaded file: from its creation to its last write
};

// Starts the tool on the target, presses its start button and waits for the
// final status and the tool's own end. Download names the file the download
// step writes in the tool's folder; it is watched from outside, without
// opening it, so the run goes exactly as without the watch.
TRunTimes TimeWholeRun(const std::wstring& tool, const std::wstring& target, const std::wstring& download);

}  // namespace bench

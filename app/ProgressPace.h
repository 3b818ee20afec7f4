// When the download's progress reaches the screen. Each update of the bar
// and of the remaining bytes costs a repaint, and a body arrives in
// thousands of small blocks: showing every block slows the download itself.
#pragma once

#include <cstdint>

class TProgressPace {
public:
    // At most one update in this many milliseconds, and the end.
    static constexpr std::uint64_t IntervalMs = 50;

    // A body begins; Total is its announced length, 0 when it has none.
    void Begin(std::int64_t Total);
    // Count bytes of it have arrived at the tick Now (milliseconds): true
    // when they are to be shown. The first block and the last of an
    // announced length always are.
    bool Due(std::int64_t Count, std::uint64_t Now);

private:
    std::int64_t FTotal = 0;
    std::uint64_t FShownAt = 0;
    bool FShown = false;
};

/*
 * Gates progress updates by the ticks elapsed since the last one shown.
 */
#include "ProgressPace.h"

void TProgressPace::Begin(std::int64_t Total) {
    FTotal = Total;
    FShown = false;
}

bool TProgressPace::Due(std::int64_t Count, std::uint64_t Now) {
    // A Total of 0 has no end to force.
    const bool end = FTotal > 0 && Count >= FTotal;
    if (FShown && !end && Now - FShownAt < IntervalMs) return false;
    FShown = true;
    FShownAt = Now;
    return true;
}

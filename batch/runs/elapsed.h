// The one clock of a run's seconds: the search time of records and
// checkpoints, the intervals of checkpoint writes, the closures of
// generates. Steady, so that a change of the wall clock cannot make a
// record's seconds negative.
#pragma once

#include <chrono>

// Seconds from start to now. Reads the clock.
inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

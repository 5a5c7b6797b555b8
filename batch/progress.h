// Progress of a long search on standard error: on a terminal one line
// redrawn in place a few times a second, elsewhere (a log file, a job's
// output) one plain line every 30 seconds, and nothing when quiet.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

enum class ProgressStyle { none, redrawn, periodic };

struct Progress {
    ProgressStyle style;
    std::int32_t n;
    std::int32_t h;
    std::int64_t candidates;   // of the layer
    std::int64_t decided;      // decided in candidate order so far
    std::int64_t resumedAt;    // of those, decided by earlier runs (a resumed search)
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastShown;
    bool lineOpen;             // a redrawn line is on the terminal
};

// The style for standard error: none when quiet, redrawn on a terminal,
// periodic otherwise.
ProgressStyle progressStyleFor(bool quiet);

// Starts the progress of one search; resumedAt candidates were decided by
// earlier runs and count towards the share but not towards the rate.
void startProgress(Progress& p, ProgressStyle style, std::int32_t n, std::int32_t h, std::int64_t candidates,
                   std::int64_t resumedAt);

// Counts decided candidates and shows the line when it is due.
void advanceProgress(Progress& p, std::int64_t decided);

// Clears a redrawn line, so that what follows on standard error starts on a
// clean line.
void finishProgress(Progress& p);

// The text of the progress line (without line end), for the state of p at
// the given elapsed seconds.
std::string progressLine(const Progress& p, double elapsedSeconds);

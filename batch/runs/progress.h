// Progress of a long search on standard error: on a terminal one line
// redrawn in place a few times a second and fitted to the terminal's width,
// elsewhere (a log file, a job's output) one plain line every 30 seconds,
// and nothing when quiet.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "decided_by.h"

enum class ProgressStyle { none, redrawn, periodic };

// The rate at which a run decides candidates, smoothed, and whether it has
// settled enough to tell the time left.
//
// A search's rate is not even: the first candidates of a layer can go ten
// times faster than the rest, so the average since the start promises far
// too little time at first. Two exponentially weighted rates are kept, each
// the weighted count of candidates decided over the weighted time, both
// weighted by exp(-age / tau): a recent one (tau 5 s) and a steady one
// (tau 30 s), which gives the estimate. The rate has settled once the run
// has gone kSettleSeconds and the recent rate lies within a quarter of the
// steady one (a rate still falling from a fast start fails this), or in any
// case once the run has gone kSettleAtLatestSeconds with some candidate
// decided; settled stays settled.
struct RateEstimate {
    double lastSeconds;          // time of the last sample, from the run's start
    WideCount lastDecided;       // candidates decided in this run by then
    double recentCount, recentTime;  // weighted sums, tau 5 s
    double steadyCount, steadyTime;  // weighted sums, tau 30 s
    bool settled;
};

constexpr double kSettleSeconds = 10.0;
constexpr double kSettleAtLatestSeconds = 120.0;

// Starts the estimate of a run at its time 0 with nothing decided.
void startRateEstimate(RateEstimate& e);

// Takes in that by `seconds` after the run's start it has decided `decided`
// candidates in all (a count that never falls). A sample no later than the
// last one is left for the next, which then takes in its candidates too.
void addRateSample(RateEstimate& e, double seconds, WideCount decided);

// The steady rate in candidates per second; 0 before any time has passed.
double steadyRate(const RateEstimate& e);

// The time to decide `left` more candidates at the steady rate, in seconds,
// or -1 while the rate has not settled.
double estimatedSecondsLeft(const RateEstimate& e, WideCount left);

struct Progress {
    ProgressStyle style;
    std::int32_t n;
    std::int32_t h;
    WideCount candidates;      // of the layer
    WideCount decided;         // decided in candidate order so far
    DecidedBy decidedBy;       // of those, the rejected ones by rule
    WideCount resumedAt;       // of those, decided by earlier runs (a resumed search)
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastShown;
    RateEstimate rate;         // of this run's candidates only
    bool lineOpen;             // a redrawn line is on the terminal
    // A height profile's heights ("1,2,2,3"), shown in place of h when set.
    std::string shape;
};

// The style for standard error: none when quiet, redrawn on a terminal,
// periodic otherwise.
ProgressStyle progressStyleFor(bool quiet);

// The columns of the terminal on file descriptor fd; when fd is no terminal
// (or says 0), the COLUMNS environment variable when it holds a positive
// number, else 80.
int terminalColumns(int fd);

// Starts the progress of one search; resumedAt candidates were decided by
// earlier runs and count towards the share but not towards the rate.
void startProgress(Progress& p, ProgressStyle style, std::int32_t n, std::int32_t h, WideCount candidates,
                   WideCount resumedAt);

// Counts decided candidates (by: how the rejected ones among them were
// decided), feeds the rate estimate and shows the line when it is due.
void advanceProgress(Progress& p, WideCount decided, const DecidedBy& by);

// Says on standard error, unless style is none, which phase of a run now
// begins ("n = 12 h = 6: preparing the layer (1323652 partitions)"), as one
// plain line after "quartex-batch: ", for each phase that can take more than
// a tenth of a second before the progress line has anything to count (the
// list, a layer's view, the independent check, a closure, a certificate).
void announcePhase(ProgressStyle style, const std::string& what);

// The least number of partitions (of the list, or of a layer) from which
// building the list, preparing a layer's view, a closure or the independent
// check can take a tenth of a second (n = 11 and up; bench/stop_latency.sh measures them):
// the phases of smaller runs are over before a line about them could help.
constexpr std::int64_t kPhaseShownFrom = 500000;
// The same for the layer's view (its partitions) and the independent check (the list).
constexpr std::int64_t kLayerShownFrom = 100000;
constexpr std::int64_t kCheckShownFrom = 100000;


// Clears a redrawn line, so that what follows on standard error starts on a
// clean line and no progress text is left on the terminal.
void finishProgress(Progress& p);

// The text of the progress line (without line end) for the state of p at
// the given elapsed seconds of this run. Reads p's counts and rate estimate.
//
// In full (columns <= 0, the periodic lines):
//   n=9 h=3: 425357024 of 9231272175 candidates decided (4.608%), 8.57e+07/s, elapsed 0:00:05, about 0:01:43 left;
//   by orbit 95.1%, closure_of_three 1.2%, anchored_pair 3.6%, closure 0.0712%
// (one line), with "--:-- left" while the rate has not settled, and after it
// the share of the decided candidates that each rule rejected, for the rules
// that rejected any. Otherwise the line is fitted into columns - 1
// characters (a character in the last column would make some terminals
// wrap), by taking the first of these forms that fits:
//   0. the full line;
//   1. the full line without the rules' shares;
//   2. the counts as "425357024/9231272175", without "of", "candidates decided";
//   3. without the counts;
//   4. without the rate;
//   5. without the elapsed time;
//   6. "~0:01:43 left" for "about 0:01:43 left";
//   7. without the time left: "n=9 h=3: 4.608%";
//   8. the share alone, cut at the right when even that is too long.
std::string progressLine(const Progress& p, double elapsedSeconds, int columns);

/*
 * Turns counts of decided candidates into a throttled status line on standard error. One Progress
 * struct carries all state between calls: startProgress must fill it first, advanceProgress adds
 * to it and prints when enough time has passed, and finishProgress wipes a line left open. Times
 * come from the steady clock, so changes to the system time do not disturb them.
 */
#include "progress.h"

#include <cstdio>
#include <unistd.h>

namespace {

// h:mm:ss, hours unbounded.
std::string clockText(double seconds) {
    if (seconds < 0) seconds = 0;
    // Adding 0.5 rounds to the nearest second before the split, so 59.6 becomes 60 and prints as
    // 0:01:00.
    const auto whole = static_cast<long long>(seconds + 0.5);
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

constexpr double kRedrawSeconds = 0.25;
constexpr double kPeriodicSeconds = 30.0;

}  // namespace

ProgressStyle progressStyleFor(bool quiet) {
    if (quiet) return ProgressStyle::none;
    return isatty(STDERR_FILENO) ? ProgressStyle::redrawn : ProgressStyle::periodic;
}

void startProgress(Progress& p, ProgressStyle style, std::int32_t n, std::int32_t h, std::int64_t candidates,
                   std::int64_t resumedAt) {
    p.style = style;
    p.n = n;
    p.h = h;
    p.candidates = candidates;
    // Starts at 0 even when resumedAt is positive; the rate stays 0 until decided passes
    // resumedAt.
    p.decided = 0;
    p.resumedAt = resumedAt;
    p.start = std::chrono::steady_clock::now();
    // Counting from the start delays the first line by one full period.
    p.lastShown = p.start;
    p.lineOpen = false;
}

std::string progressLine(const Progress& p, double elapsed) {
    const double share = p.candidates > 0 ? 100.0 * static_cast<double>(p.decided) / static_cast<double>(p.candidates) : 100.0;
    // With 500 of 1000 decided, resumedAt 400 and 10 seconds elapsed, the rate is 10/s and the
    // time left 0:00:50.
    const std::int64_t thisRun = p.decided > p.resumedAt ? p.decided - p.resumedAt : 0;
    const double rate = elapsed > 0 ? static_cast<double>(thisRun) / elapsed : 0.0;
    char text[256];
    std::snprintf(text, sizeof text, "n=%d h=%d: %lld of %lld candidates decided (%.3f%%), %.3g/s, elapsed %s, ",
                  p.n, p.h, static_cast<long long>(p.decided), static_cast<long long>(p.candidates), share, rate,
                  clockText(elapsed).c_str());
    std::string line = text;
    if (rate > 0) {
        // The search may stop early at a generating set, so the time left at
        // the current rate is an upper bound.
        line += "at most " + clockText(static_cast<double>(p.candidates - p.decided) / rate) + " left";
    } else {
        line += "time left not known yet";
    }
    return line;
}

void advanceProgress(Progress& p, std::int64_t decided) {
    // Counted before any return, so calls that print nothing still enter the next line's total.
    p.decided += decided;
    if (p.style == ProgressStyle::none) return;
    const auto now = std::chrono::steady_clock::now();
    const double sinceShown = std::chrono::duration<double>(now - p.lastShown).count();
    const double period = p.style == ProgressStyle::redrawn ? kRedrawSeconds : kPeriodicSeconds;
    if (sinceShown < period) return;
    p.lastShown = now;
    const std::string line = progressLine(p, std::chrono::duration<double>(now - p.start).count());
    if (p.style == ProgressStyle::redrawn) {
        // Carriage return, the line, and "erase to the end of the line".
        std::fprintf(stderr, "\r%s\033[K", line.c_str());
        p.lineOpen = true;
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    std::fflush(stderr);
}

void finishProgress(Progress& p) {
    // Only a redrawn line sets lineOpen, so periodic output gets no escape codes and a second call
    // does nothing.
    if (p.lineOpen) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        p.lineOpen = false;
    }
}

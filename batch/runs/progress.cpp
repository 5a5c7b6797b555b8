#include "progress.h"

#include "number_text.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// h:mm:ss, hours unbounded (held below a million hours, far beyond any
// search, so that a rate near 0 gives no overflow).
std::string clockText(double seconds) {
    if (!(seconds > 0)) seconds = 0;
    if (seconds > 3.6e9) seconds = 3.6e9;
    const auto whole = static_cast<long long>(seconds + 0.5);
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

constexpr double kRedrawSeconds = 0.25;
constexpr double kPeriodicSeconds = 30.0;
constexpr double kRecentTau = 5.0;
constexpr double kSteadyTau = 30.0;
constexpr double kAgreement = 0.25;  // of the steady rate
constexpr int kDefaultColumns = 80;

}  // namespace

void startRateEstimate(RateEstimate& e) { e = RateEstimate{}; }

void addRateSample(RateEstimate& e, double seconds, WideCount decided) {
    const double dt = seconds - e.lastSeconds;
    if (!(dt > 0)) return;
    // The candidates of the interval count as decided at its end: over a
    // tenth of a second, the engine's pace of samples, the difference from
    // spreading them out is far below what the estimate can tell.
    const double count = static_cast<double>(decided - e.lastDecided);
    const double recentKeep = std::exp(-dt / kRecentTau);
    const double steadyKeep = std::exp(-dt / kSteadyTau);
    e.recentCount = e.recentCount * recentKeep + count;
    e.recentTime = e.recentTime * recentKeep + dt;
    e.steadyCount = e.steadyCount * steadyKeep + count;
    e.steadyTime = e.steadyTime * steadyKeep + dt;
    e.lastSeconds = seconds;
    e.lastDecided = decided;
    if (!e.settled && seconds >= kSettleSeconds) {
        const double steady = steadyRate(e);
        const double recent = e.recentCount / e.recentTime;
        e.settled = steady > 0 && (std::fabs(recent - steady) <= kAgreement * steady || seconds >= kSettleAtLatestSeconds);
    }
}

double steadyRate(const RateEstimate& e) { return e.steadyTime > 0 ? e.steadyCount / e.steadyTime : 0.0; }

double estimatedSecondsLeft(const RateEstimate& e, WideCount left) {
    const double rate = steadyRate(e);
    if (!e.settled || !(rate > 0)) return -1;
    return static_cast<double>(left > 0 ? left : 0) / rate;
}

ProgressStyle progressStyleFor(bool quiet) {
    if (quiet) return ProgressStyle::none;
    return isatty(STDERR_FILENO) ? ProgressStyle::redrawn : ProgressStyle::periodic;
}

int terminalColumns(int fd) {
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    if (const char* text = std::getenv("COLUMNS")) {
        long long columns = 0;
        if (readWholeNumber(text, 1, 100000, columns) == WholeNumber::inRange) return static_cast<int>(columns);
    }
    return kDefaultColumns;
}

void startProgress(Progress& p, ProgressStyle style, std::int32_t n, std::int32_t h, WideCount candidates,
                   WideCount resumedAt) {
    p.style = style;
    p.n = n;
    p.h = h;
    p.candidates = candidates;
    p.decided = 0;
    p.decidedBy = DecidedBy{};
    p.resumedAt = resumedAt;
    p.start = std::chrono::steady_clock::now();
    p.lastShown = p.start;
    startRateEstimate(p.rate);
    p.lineOpen = false;
    p.shape.clear();
}

std::string progressLine(const Progress& p, double elapsed, int columns) {
    char text[64];
    std::snprintf(text, sizeof text, "n=%d h=%d:", p.n, p.h);
    const std::string head = p.shape.empty() ? std::string(text) : "n=" + std::to_string(p.n) + " h=" + p.shape + ":";
    std::snprintf(text, sizeof text, "%.3f%%",
                  p.candidates > 0 ? 100.0 * static_cast<double>(p.decided) / static_cast<double>(p.candidates) : 100.0);
    const std::string share = text;
    std::snprintf(text, sizeof text, "%.3g/s", steadyRate(p.rate));
    const std::string rate = text;
    const std::string decided = formatCount(p.decided);
    const std::string candidates = formatCount(p.candidates);
    const std::string clock = "elapsed " + clockText(elapsed);
    // The search may stop early at a generating set, and its rate changes
    // along the layer: the time left is an estimate, not a bound.
    const double secondsLeft = estimatedSecondsLeft(p.rate, p.candidates - p.decided);
    const bool known = secondsLeft >= 0;
    const std::string left = known ? "about " + clockText(secondsLeft) + " left" : "--:-- left";
    const std::string shortLeft = known ? "~" + clockText(secondsLeft) + " left" : left;

    // How the candidates were decided: the share of each rule that decided
    // any, in the rules' order.
    std::string by;
    for (int q = 0; q < kDecisionRules; ++q) {
        if (p.decidedBy.count[q] == 0 || p.decided == 0) continue;
        std::snprintf(text, sizeof text, "%.3g%%",
                      100.0 * static_cast<double>(p.decidedBy.count[q]) / static_cast<double>(p.decided));
        by += std::string(by.empty() ? "; by " : ", ") + decisionRuleName(q) + " " + text;
    }
    const std::string full = head + " " + decided + " of " + candidates + " candidates decided (" + share + "), " +
                             rate + ", " + clock + ", " + left;
    const std::string forms[] = {
        full + by,
        full,
        head + " " + decided + "/" + candidates + " (" + share + "), " + rate + ", " + clock + ", " + left,
        head + " " + share + ", " + rate + ", " + clock + ", " + left,
        head + " " + share + ", " + clock + ", " + left,
        head + " " + share + ", " + left,
        head + " " + share + ", " + shortLeft,
        head + " " + share,
    };
    if (columns <= 0) return forms[0];
    const std::size_t room = static_cast<std::size_t>(columns - 1);
    for (const std::string& form : forms) {
        if (form.size() <= room) return form;
    }
    return share.substr(0, room);
}

void advanceProgress(Progress& p, WideCount decided, const DecidedBy& by) {
    p.decided += decided;
    addDecided(p.decidedBy, by);
    if (p.style == ProgressStyle::none) return;
    const auto now = std::chrono::steady_clock::now();
    const double elapsed = std::chrono::duration<double>(now - p.start).count();
    addRateSample(p.rate, elapsed, p.decided > p.resumedAt ? p.decided - p.resumedAt : 0);
    const double sinceShown = std::chrono::duration<double>(now - p.lastShown).count();
    const double period = p.style == ProgressStyle::redrawn ? kRedrawSeconds : kPeriodicSeconds;
    if (sinceShown < period) return;
    p.lastShown = now;
    if (p.style == ProgressStyle::redrawn) {
        // The width is asked anew each time, so a resized terminal gets a
        // line that fits it from the next redraw on. Carriage return, the
        // line, and "erase to the end of the line", which removes what a
        // longer line before it left.
        const std::string line = progressLine(p, elapsed, terminalColumns(STDERR_FILENO));
        std::fprintf(stderr, "\r%s\033[K", line.c_str());
        p.lineOpen = true;
    } else {
        const std::string line = progressLine(p, elapsed, 0);
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    std::fflush(stderr);
}

void finishProgress(Progress& p) {
    if (p.lineOpen) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        p.lineOpen = false;
    }
}

void announcePhase(ProgressStyle style, const std::string& what) {
    if (style == ProgressStyle::none) return;
    std::fprintf(stderr, "quartex-batch: %s\n", what.c_str());
    std::fflush(stderr);
}

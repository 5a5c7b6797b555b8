#include "interrupt.h"

#include <csignal>
#include <ctime>

#include "status.h"

std::atomic<bool> stopRequested{false};

namespace {

// The first signal and when it came; written only by the handler, which
// runs with all three signals blocked, so the two never race.
volatile std::sig_atomic_t caughtSignal = 0;
timespec firstSignalAt{};

double secondsBetween(const timespec& from, const timespec& to) {
    return static_cast<double>(to.tv_sec - from.tv_sec) + static_cast<double>(to.tv_nsec - from.tv_nsec) * 1e-9;
}

// Everything here is async-signal-safe: clock_gettime, sigaction and raise.
void onStopSignal(int signal) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (caughtSignal == 0) {
        caughtSignal = signal;
        firstSignalAt = now;
        stopRequested.store(true);
        return;
    }
    if (secondsBetween(firstSignalAt, now) < kSecondSignalGrace) return;  // the same request again
    // A deliberate second request: end now, as the signal would by default.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
}

}  // namespace

void installInterruptHandlers() {
    static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaddset(&action.sa_mask, SIGHUP);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A closed terminal or ssh session sends SIGHUP: a request to stop like
    // SIGTERM, which would otherwise end the run without a record or a
    // checkpoint of where it was. A run started under nohup has SIGHUP
    // ignored, on purpose: it stays so.
    struct sigaction hangup {};
    if (sigaction(SIGHUP, nullptr, &hangup) != 0 || hangup.sa_handler != SIG_IGN) sigaction(SIGHUP, &action, nullptr);
}

int interruptedStatus() {
    if (caughtSignal == SIGTERM) return kInterruptedBySigterm;
    return caughtSignal == SIGHUP ? kInterruptedBySighup : kInterruptedBySigint;
}

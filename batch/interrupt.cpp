/*
 * One-shot handlers for both signals share a pair of globals, the signal's number and the stop
 * flag, from which the exit status is later chosen.
 */
#include "interrupt.h"

#include <csignal>

#include "status.h"

std::atomic<bool> stopRequested{false};

namespace {

volatile std::sig_atomic_t caughtSignal = 0;

void onStopSignal(int signal) {
    // Recorded before the flag goes up, so whoever sees the flag finds the number set.
    caughtSignal = signal;
    stopRequested.store(true);
}

}  // namespace

void installInterruptHandlers() {
    static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int interruptedStatus() { return caughtSignal == SIGTERM ? kInterruptedBySigterm : kInterruptedBySigint; }

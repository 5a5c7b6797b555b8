// SIGINT, SIGTERM and SIGHUP end a running search in an orderly way: the handler
// only raises a flag, which the search engine reads; the program then
// writes the record of the interrupted height and ends with the status of
// the signal.
#pragma once

#include <atomic>

// Raised by the first SIGINT, SIGTERM or SIGHUP. A signal handler can only touch
// program-wide lock-free state, hence a global.
extern std::atomic<bool> stopRequested;

// A second signal within this many seconds of the first is the same request
// to stop: `timeout` signals the program and then its whole process group,
// and a terminal's Ctrl-C reaches every process of the foreground group, so
// one request often arrives twice within microseconds.
inline constexpr double kSecondSignalGrace = 2.0;

// Installs the handlers (none for SIGHUP when it is ignored, as under
// nohup). A signal later than the grace period after the
// first (a deliberate second Ctrl-C) gets the default action and ends the
// program at once, without a record.
void installInterruptHandlers();

// The exit status for the signal that raised stopRequested.
int interruptedStatus();

// SIGINT and SIGTERM end a running search in an orderly way: the handler
// only raises a flag, which the search engine reads; the program then
// writes the record of the interrupted height and ends with the status of
// the signal.
#pragma once

#include <atomic>

// Raised by the first SIGINT or SIGTERM. A signal handler can only touch
// program-wide lock-free state, hence a global.
extern std::atomic<bool> stopRequested;

// Installs the handlers. A second signal of the same kind gets the default
// action, so a user who presses Ctrl-C twice ends the program at once.
void installInterruptHandlers();

// The exit status for the signal that raised stopRequested.
int interruptedStatus();

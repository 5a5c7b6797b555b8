// The exit statuses of quartex-batch, for scripts and job systems.
#pragma once

#include "usage_status.h"

// Every answer asked for was given, whatever the verdicts.
inline constexpr int kAnsweredStatus = 0;
// Wrong usage: an unknown command or option, a bad value, a partition that
// is not a partition of {1,...,N}, a set file that cannot be read or holds a
// bad line. Nothing is written on standard output for it: kUsageStatus (2),
// the status every program of the project gives for wrong usage.

// An internal error, never expected: a generating set found by the search
// failed the independent check (nothing is reported as an answer for it),
// or the audit of a search found a rejected candidate that generates (no
// answer for that height, audit.h), or the partition list built in memory failed the loader's checks, or
// no certificate could be built for a YES.
inline constexpr int kInternalErrorStatus = 3;
// Standard output cannot be written (a closed pipe, a full disk), or a
// file asked for (the picture of --draw or draw --output, a certificate)
// cannot be written.
inline constexpr int kOutputFailureStatus = 4;
// Stopped by SIGINT (Ctrl-C), SIGTERM or SIGHUP (a closed terminal): 128
// plus the signal's number, as a shell reports a process that the signal
// ended, though the run ends in order, with its record and checkpoint.
inline constexpr int kInterruptedBySigint = 130;
inline constexpr int kInterruptedBySigterm = 143;
inline constexpr int kInterruptedBySighup = 129;

// The independent check of a found set, as every run does it before a YES
// (or a first set of a count) is reported: the engine writes a certificate
// for the set, and the check reads it with code that shares nothing with the
// engine (verify.h). A certificate is a proof: when the reader accepts it,
// the set generates Eq(n), whoever wrote it. Only when none can be written or
// the reader refuses it does the plain closure of the set decide, as slow as
// the closure of Eq(n) itself (minutes at n = 13), where a certificate of a
// few hundred steps is written in a tenth of a second and read in
// microseconds.
#pragma once

#include <atomic>

#include "memory_list.h"
#include "verify.h"

// Whether the four partitions of list with ranks generate Eq(list.n): the
// certificate's reading, or else checkGeneration on threads threads. Stopped
// when the stop flag is raised as the check begins or during the closure.
// Reads list and ranks; writes nothing.
CheckOutcome checkFoundSet(const BatchList& list, const Rank* ranks, const std::atomic<bool>* stop, int threads = 1);

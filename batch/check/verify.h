// The independent check of a found generating set: a plain closure of its
// partitions under join and meet that shares nothing with the search engine
// (no block masks, no rank tables, not even the partition list).
#pragma once

#include <atomic>
#include <cstdint>

#include "wide_word.h"

// True when the given partitions of {1,...,n} generate Eq(n). Closes the set
// by join and meet and stops as soon as it holds every atom (a partition
// with one block of two elements and singletons): every partition is the
// join of the atoms below it, so a sublattice with all atoms is Eq(n).
bool generatesByWords(const WideWord* words, int count, int n);

enum class CheckOutcome { generates, fails, stopped };

// The same check, which also looks at the stop flag (when given) before each
// new member is combined with those before it: stopped when the flag was
// raised before the answer was known. Reads words; writes nothing. With
// threads > 1 the long rows of the closure are shared by that many threads
// (std::thread, started for the call): the same closure in the same order,
// and so the same answer, sooner.
CheckOutcome checkGeneration(const WideWord* words, int count, int n, const std::atomic<bool>* stop,
                             int threads = 1);

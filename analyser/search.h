// Question (b): does Eq(n) have a 4-element generating set whose members all
// have height h?
#pragma once

#include <cstdint>

#include "closure.h"
#include "list_engine.h"

// The closure the search applies to each candidate set.
using CloseProcedure = void (*)(PartitionSet& set);

// The table offer of quartex: asks and fills the table on request.
// quartex-slim has none.
using TableOffer = void (*)();

// Counters of the one search of a run; trialCount is the number of rejected
// candidates so far, so trialCount + 1 is the trial number of the candidate
// being tried.
extern std::int64_t trialCount;
extern std::int64_t dotCount;
extern std::int64_t candidateTotal;

// Question (b) from the building of the layers to the verdict: the two
// introductory lines, the table offer (when offer is not nullptr), the height
// question (1 <= h <= n - 2, asked again otherwise), the run clock and the
// search on engine.
void runHorizontalQuestion(TableOffer offer, ListEngine& engine);

// Tries the candidates {p(i), p(j), p(k), p(l)} of layer h, i <= R and
// i < j < k < l, in lexicographic order, and prints
// the announcement, the progress dots, the verdict and the run clock's
// closing lines. A layer of fewer than four partitions ends the program with
// "Too small layer, halting". close is the closure of the plain search, which
// closes every candidate in turn; nullptr selects the fast engine on
// engine.lattice, which decides the same candidates the same way (it writes
// engine.layer).
void searchHorizontalGeneratingSet(std::int32_t h, CloseProcedure close, ListEngine& engine);

// Counts one rejected candidate; writes mark after every dotPeriod-th and the
// marker "(" + trialCount + "-th  out of " + candidateTotal + ") " after every
// 60th dot, flushed at once.
void progressDot(char mark);

// The same as rejects calls of progressDot('.').
void countRejects(std::int64_t rejects);

// The independent check of a found generating set: a plain closure of its
// partitions under join and meet, and a reader of certificates (straight-line
// programs of joins and meets), both sharing nothing with the search engine
// (no block masks, no rank tables, not even the partition list).
#pragma once

#include <atomic>
#include <cstddef>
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

// One step of a certificate as the check reads it: the join, or the meet, of
// two earlier nodes. Nodes 0 to count - 1 are the given partitions, node
// count + k the result of step k.
struct CheckStep {
    std::int32_t left;
    std::int32_t right;
    bool meet;
};

// True when the steps, applied in order to the partitions words[0..count) of
// {1,...,n}, yield every atom of Eq(n) among their results or the partitions
// themselves: then the partitions generate Eq(n), as every partition is the
// join of the atoms below it. False when some atom is missing or a step
// names a node that is not before it. What the steps claim to yield is not
// read: each is recomputed from its operands. Reads words and steps; writes
// nothing. Costs one join or meet a step, where the closure of the set costs
// up to the square of the partitions of Eq(n).
bool certificateGenerates(const WideWord* words, int count, const CheckStep* steps, std::size_t stepCount, int n);

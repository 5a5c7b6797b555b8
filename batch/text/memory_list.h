// The partition list built in memory, in the order of the list files, so
// that quartex-batch needs no list file and works in any folder; for
// n = 10 to 13 in the natural extension of that order.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine_lattice.h"
#include "wide_word.h"

struct BatchList {
    std::int32_t n;
    Rank count;                   // B(n)
    std::vector<WideWord> words;  // words[r]: the partition of rank r; words[0] is all zero
    EngineLattice lattice;        // the engine's form of the same ranks
};

// Fills list with every partition of {1,...,n} (kMinN <= n <= kEngineMaxN)
// as canonical words in ascending list order (comesBefore), so that for
// n <= 9 ranks equal the positions of the partitions in n.txt, and builds
// its lattice. False with fault set when the words fail their check
// (strictly ascending, B(n) of them, one key each): a fault of the program.
// With stop (nullptr: none), looked at every few thousand partitions and
// between the pieces of the sort, so that a stop is seen within some
// milliseconds at n = 12: false with fault empty and list unfinished when
// the flag was set. threads share the enumeration, the sort and the masks
// (the run's thread count); the list is the same for every count.
bool buildBatchList(std::int32_t n, BatchList& list, std::string& fault,
                    const std::atomic<bool>* stop = nullptr, int threads = 1);

// The rank of word in the list, 0 when the list does not hold it.
Rank rankOfWord(const BatchList& list, const WideWord& word);

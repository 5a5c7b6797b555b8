// The partition list built in memory, in the order of the list files, so
// that quartex-batch needs no list file and works in any folder.
#pragma once

#include <cstdint>

#include "list.h"

// Fills partitionList with every partition of {1,...,n} (kMinN <= n <= kMaxN)
// as canonical words in ascending compareWords order, the order of n.txt,
// so that ranks equal the positions of the partitions in that file; the
// words pass the loader's checks (loadPartitionWords), which set listCount,
// n, maxCode, wordLength and dotPeriod as loading n.txt would. Returns the
// loader's outcome, ok unless the generation is at fault.
ListLoadOutcome buildPartitionListInMemory(std::int32_t n);

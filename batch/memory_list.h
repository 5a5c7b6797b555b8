// The partition list built in memory, in the order of the list files, so
// that quartex-batch needs no list file and works in any folder.
#pragma once

#include <cstdint>

#include "list.h"

// Fills partitionList with every partition of {1,...,n} (kMinN <= n <= kMaxN)
// as canonical words in ascending compareWords order, the order of n.txt,
// so that ranks equal the line positions of that file; sets listCount, n,
// maxCode, wordLength and dotPeriod as loading n.txt would.
void buildPartitionListInMemory(std::int32_t n);

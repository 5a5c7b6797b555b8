// Block masks: the fast form of the loaded partitions, for the hot paths.
//
// Partition r is held as nine 16-bit masks: blockOf[r][e] has bit x set when
// elements e + 1 and x + 1 lie in one block. Meet and join then work on masks
// and the result's rank is found in constant time through its key:
//   key = sum over elements x (0-based) of least(x) * x!,
// where least(x) <= x is the 0-based least element of x's block. The key is a
// mixed-radix number below n!, different for different partitions, and the
// key of a block with least element e is e * W(block), W(mask) = sum of x!
// over x in mask; so a result's key is summed block by block as it is formed.
#pragma once

#include <cstdint>

#include "list.h"

using BlockMasks = std::uint16_t[kMaxN];

struct BlockIndex {
    std::uint16_t blockOf[kListCapacity + 1][kMaxN];  // by rank; unused elements 0
    std::uint16_t rankOfKey[362880];                  // by key (9!); 0 for no partition
    std::uint32_t weight[1 << kMaxN];                 // W(mask)
    std::uint16_t fullMask;                           // the n elements
    std::int32_t n;
};

extern BlockIndex blockIndex;

// Fills blockIndex from the loaded partitionList (which must be complete and
// canonical, as loadPartitionList guarantees).
void buildBlockIndex();

// The key of a partition given by its per-element block masks.
std::uint32_t keyOfMasks(const std::uint16_t* masks);

// The rank of the meet / join of the partitions of ranks x and y.
inline std::int32_t meetRank(std::int32_t x, std::int32_t y) {
    const BlockIndex& bi = blockIndex;
    const std::uint16_t* a = bi.blockOf[x];
    const std::uint16_t* b = bi.blockOf[y];
    std::uint32_t key = 0;
    std::uint32_t done = 0;
    while (done != bi.fullMask) {
        const int e = __builtin_ctz(~done);
        const std::uint16_t block = a[e] & b[e];
        key += static_cast<std::uint32_t>(e) * bi.weight[block];
        done |= block;
    }
    return bi.rankOfKey[key];
}

inline std::int32_t joinRank(std::int32_t x, std::int32_t y) {
    const BlockIndex& bi = blockIndex;
    const std::uint16_t* a = bi.blockOf[x];
    const std::uint16_t* b = bi.blockOf[y];
    std::uint32_t key = 0;
    std::uint32_t done = 0;
    while (done != bi.fullMask) {
        const int e = __builtin_ctz(~done);
        // Grow e's block of the join through the blocks of a and of b; every
        // element enters the frontier once.
        std::uint32_t block = a[e] | b[e];
        std::uint32_t frontier = block & ~(1U << e);
        while (frontier != 0) {
            const int x = __builtin_ctz(frontier);
            frontier &= frontier - 1;
            const std::uint32_t added = (a[x] | b[x]) & ~block;
            block |= added;
            frontier |= added;
        }
        key += static_cast<std::uint32_t>(e) * bi.weight[block];
        done |= block;
    }
    return bi.rankOfKey[key];
}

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

// 0! to 9!: the weights of the key's digits, and n! keys in all.
inline constexpr std::uint32_t kFactorial[kMaxN + 1] = {1, 1, 2, 6, 24, 120, 720, 5040, 40320, 362880};

// Fills blockIndex from the loaded partitionList (which must be complete and
// canonical, as loadPartitionList guarantees).
void buildBlockIndex();

// The key of a partition given by its per-element block masks: the least
// element of x's block is the lowest set bit of its mask. (Element 0 is
// always least in its block, so its digit is 0.)
inline std::uint32_t keyOfMasks(const std::uint16_t* masks) {
    std::uint32_t key = 0;
    for (int x = 1; x < blockIndex.n; ++x) {
        key += static_cast<std::uint32_t>(__builtin_ctz(masks[x])) * kFactorial[x];
    }
    return key;
}

// The rank of the meet of the partitions of ranks x and y: x's block in the
// meet is the intersection of its blocks in the two.
inline std::int32_t meetRank(std::int32_t x, std::int32_t y) {
    const BlockIndex& bi = blockIndex;
    const std::uint16_t* a = bi.blockOf[x];
    const std::uint16_t* b = bi.blockOf[y];
    std::uint32_t key = 0;
    for (int e = 1; e < bi.n; ++e) {
        key += static_cast<std::uint32_t>(__builtin_ctz(a[e] & b[e])) * kFactorial[e];
    }
    return bi.rankOfKey[key];
}

// The rank of the join of the partitions of ranks x and y: the block of the
// least element e not yet placed holds everything linked to e through blocks
// of either partition, grown breadth-first so that each element enters the
// frontier once; its key contribution is e * W(block).
inline std::int32_t joinRank(std::int32_t x, std::int32_t y) {
    const BlockIndex& bi = blockIndex;
    const std::uint16_t* a = bi.blockOf[x];
    const std::uint16_t* b = bi.blockOf[y];
    std::uint32_t key = 0;
    std::uint32_t done = 0;
    while (done != bi.fullMask) {
        const int e = __builtin_ctz(~done);
        std::uint32_t block = a[e] | b[e];
        std::uint32_t frontier = block & ~(1U << e);
        while (frontier != 0) {
            const int f = __builtin_ctz(frontier);
            frontier &= frontier - 1;
            const std::uint32_t added = (a[f] | b[f]) & ~block;
            block |= added;
            frontier |= added;
        }
        key += static_cast<std::uint32_t>(e) * bi.weight[block];
        done |= block;
    }
    return bi.rankOfKey[key];
}

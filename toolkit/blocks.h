// Block masks: the fast form of a list of partitions, for the hot paths.
//
// A BlockIndex is built once per run for one n (up to 13) and then only
// read. Partition r is held as n masks: blocksOf(index, r)[e] has bit x set
// when elements e + 1 and x + 1 lie in one block. Meet and join work on masks
// and find the result's rank in constant time through its key.
//
// The key of a partition with least(x) the 0-based least element of x's
// block is a mixed-radix number in two parts (least(x) <= x, so digit x has
// radix x + 1):
//   low  = sum over x < s of least(x) * x!          (below s!)
//   high = sum over x >= s of least(x) * H(x)       (below n! / s!)
// with s = keySplitFor(n) and H the place values of the digits s..n-1. The
// low part names the partition of the first s elements; the table lowBase
// turns it into an index below B(s), times n! / s!, to which the high part
// is added: an index below B(s) * n! / s!, against n! for the plain key.
// With s = 7: 877 * 7920 = 6.9 million at n = 11 and 877 * 95040 = 83
// million, 333 MB, at n = 12 (against 11! = 39.9 million and 12! = 479
// million; 63144 at n = 9). At n = 13, s = 7 would give 877 * 1235520 = 1.08
// billion indices, 4.3 GB; s = 9 gives 21147 * 17160 = 363 million, 1.45 GB,
// with a low table of 9! = 362880 entries (1.4 MB, in the second level
// cache) where s = 7 has 7! entries in the first. rankOfIndex turns the
// index into the rank. The low part stays below 9! and the high part below
// 12! / 7! = 95040 (13! / 9! = 17160 at n = 13), each far inside its 32
// bits, and the index below 2^32.
//
// The key of a block with least element e is e * weight(block), where
// weight sums the place values of the block's elements (the low ones shifted
// into the upper 32 bits), so a join's key is summed block by block as its
// blocks are formed.
#pragma once

#include <cstdint>
#include <vector>

#include "capacity.h"

struct PartitionList;

// The number of elements the low part of a key covers at n (see above): 7,
// or 9 at n = 13, so that the table of indices fits in 1.45 GB.
constexpr int keySplitFor(int n) { return n <= 7 ? n : n <= 12 ? 7 : 9; }
static_assert(bellNumber(7) * (factorial(12) / factorial(7)) == 83350080);
static_assert(bellNumber(9) * (factorial(13) / factorial(9)) == 362882520 && 362882520 < (std::int64_t{1} << 32));

struct BlockIndex {
    std::int32_t n;
    Rank count;                               // ranks 1..count
    ElementMask fullMask;                     // the n elements
    std::vector<ElementMask> blockOf;         // rank r's masks at [r * n, r * n + n)
    std::uint64_t placeValue[kEngineMaxN];    // per element: x! << 32 below the split, H(x) from it
    std::vector<std::uint64_t> weight;        // by mask of n bits: sum of its elements' place values
    std::vector<std::uint32_t> lowBase;       // by low key: the base index of its partition of s elements
    std::vector<Rank> rankOfIndex;            // by index: the rank; 0 for no partition
};

// Sizes index for count partitions of {1,...,n} (kMinN <= n <= kEngineMaxN)
// with every mask 0; the caller then sets the masks of each rank
// (setBlocksOfWord) and calls finishBlockIndex.
void startBlockIndex(BlockIndex& index, std::int32_t n, Rank count);

// The masks of rank r from a canonical word of bytes[0..length): element e
// as e + 1, 1 closing a block, 0 ending the word.
void setBlocksOfWord(BlockIndex& index, Rank r, const std::uint8_t* bytes, int length);

// Builds the key tables from the masks of ranks 1..count. False when two
// ranks have one key (a list holding a partition twice); the masks of a
// complete list of all B(n) partitions give true.
bool finishBlockIndex(BlockIndex& index);

// Fills index from list, a loaded list (complete and canonical, as
// loadPartitionList guarantees): its n and ranks 1..listCount. Reads only list.
void buildBlockIndexOfList(BlockIndex& index, const PartitionList& list);

inline const ElementMask* blocksOf(const BlockIndex& index, Rank r) {
    return index.blockOf.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(index.n);
}

// The read-only tables of a BlockIndex as plain pointers. A hot loop copies
// them into a local once, so that the compiler keeps them in registers
// across the loop's own stores (which, being ints, might otherwise alias
// the index's fields).
struct BlockTables {
    const ElementMask* blockOf;
    const std::uint64_t* placeValue;
    const std::uint64_t* weight;
    const std::uint32_t* lowBase;
    const Rank* rankOfIndex;
    std::int32_t n;
    std::uint32_t fullMask;
};

inline BlockTables tablesOf(const BlockIndex& index) {
    return BlockTables{index.blockOf.data(), index.placeValue,         index.weight.data(),
                       index.lowBase.data(), index.rankOfIndex.data(), index.n,
                       index.fullMask};
}

// The rank of the partition with the given key.
inline Rank rankOfKey(const BlockTables& t, std::uint64_t key) {
    return t.rankOfIndex[t.lowBase[key >> 32] + static_cast<std::uint32_t>(key)];
}

// The key of a partition given by its per-element block masks: the least
// element of x's block is the lowest set bit of its mask. (Element 0 is
// always least in its block, so its digit is 0.)
inline std::uint64_t keyOfMasks(const BlockTables& t, const ElementMask* masks) {
    std::uint64_t key = 0;
    for (int x = 1; x < t.n; ++x) key += static_cast<std::uint64_t>(__builtin_ctz(masks[x])) * t.placeValue[x];
    return key;
}

// The rank of the meet of the partitions of ranks x and y: x's block in the
// meet is the intersection of its blocks in the two.
inline Rank meetRank(const BlockTables& t, Rank x, Rank y) {
    const ElementMask* a = t.blockOf + static_cast<std::size_t>(x) * static_cast<std::size_t>(t.n);
    const ElementMask* b = t.blockOf + static_cast<std::size_t>(y) * static_cast<std::size_t>(t.n);
    std::uint64_t key = 0;
    for (int e = 1; e < t.n; ++e) key += static_cast<std::uint64_t>(__builtin_ctz(a[e] & b[e])) * t.placeValue[e];
    return rankOfKey(t, key);
}

// The rank of the join of the partitions of ranks x and y: the block of the
// least element e not yet placed holds everything linked to e through blocks
// of either partition, grown breadth-first so that each element enters the
// frontier once; its key contribution is e * weight(block).
inline Rank joinRank(const BlockTables& t, Rank x, Rank y) {
    const ElementMask* a = t.blockOf + static_cast<std::size_t>(x) * static_cast<std::size_t>(t.n);
    const ElementMask* b = t.blockOf + static_cast<std::size_t>(y) * static_cast<std::size_t>(t.n);
    std::uint64_t key = 0;
    std::uint32_t done = 0;
    while (done != t.fullMask) {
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
        key += static_cast<std::uint64_t>(e) * t.weight[block];
        done |= block;
    }
    return rankOfKey(t, key);
}

// True when the join of the partitions of ranks x and y is the top, the
// partition of one block: the block of element 0, grown as in joinRank,
// holds every element. True when their meet is the bottom, every element
// alone: no element shares a block with another in both. The same answers
// as comparing joinRank and meetRank with the ranks of the top and the
// bottom, without the key or the rank tables, whose reads at random ranks
// (333 MB at n = 12, 1.45 GB at n = 13) cost far more than the masks: the
// split rule of the search asks only these questions, up to sixteen times
// for each fourth member.
inline bool joinIsTop(const BlockTables& t, Rank x, Rank y) {
    const ElementMask* a = t.blockOf + static_cast<std::size_t>(x) * static_cast<std::size_t>(t.n);
    const ElementMask* b = t.blockOf + static_cast<std::size_t>(y) * static_cast<std::size_t>(t.n);
    std::uint32_t block = a[0] | b[0];
    std::uint32_t frontier = block & ~1U;
    while (frontier != 0) {
        const int f = __builtin_ctz(frontier);
        frontier &= frontier - 1;
        const std::uint32_t added = (a[f] | b[f]) & ~block;
        block |= added;
        frontier |= added;
    }
    return block == t.fullMask;
}
inline bool meetIsBottom(const BlockTables& t, Rank x, Rank y) {
    const ElementMask* a = t.blockOf + static_cast<std::size_t>(x) * static_cast<std::size_t>(t.n);
    const ElementMask* b = t.blockOf + static_cast<std::size_t>(y) * static_cast<std::size_t>(t.n);
    for (int e = 0; e < t.n; ++e) {
        if ((a[e] & b[e]) != (1U << e)) return false;
    }
    return true;
}

// The same on the index itself, for the callers outside hot loops.
inline Rank rankOfKey(const BlockIndex& index, std::uint64_t key) { return rankOfKey(tablesOf(index), key); }
inline std::uint64_t keyOfMasks(const BlockIndex& index, const ElementMask* masks) {
    return keyOfMasks(tablesOf(index), masks);
}
inline Rank meetRank(const BlockIndex& index, Rank x, Rank y) { return meetRank(tablesOf(index), x, y); }
inline Rank joinRank(const BlockIndex& index, Rank x, Rank y) { return joinRank(tablesOf(index), x, y); }

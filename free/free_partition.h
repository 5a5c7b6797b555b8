// Partitions of {0,...,n-1} for n up to 64 without a list of them: a
// partition is its label array, the block of each element, the blocks
// numbered 0, 1, ... in the order of their least elements (so two equal
// partitions have equal arrays, byte for byte). Joins and meets work on the
// arrays directly, in time linear in n.
#pragma once

#include <cstdint>

inline constexpr int kFreeMinN = 4;
inline constexpr int kFreeMaxN = 64;

using Label = std::uint8_t;
using ElementSet = std::uint64_t;  // bit x for element x

// The scratch of the operations: a union-find forest and a table of label
// pairs stamped per call, so that no call clears 4096 entries.
struct FreeScratch {
    std::uint8_t parent[kFreeMaxN];
    std::uint8_t rootLabel[kFreeMaxN];
    std::uint32_t pairStamp[kFreeMaxN * kFreeMaxN];
    std::uint8_t pairLabel[kFreeMaxN * kFreeMaxN];
    std::uint32_t stamp;
};

// Readies s for use (once).
void prepareScratch(FreeScratch& s);

// out = the meet of a and b: x and y share a block when they share one in a
// and in b; its labels number the pairs (a[x], b[x]) in order of first
// appearance. out may be a or b.
void freeMeet(FreeScratch& s, const Label* a, const Label* b, Label* out, int n);

// out = the join of a and b: the classes of "share a block of a or of b",
// by union-find over the first element of each block. out may be a or b.
void freeJoin(FreeScratch& s, const Label* a, const Label* b, Label* out, int n);

// a <= b: every block of a lies in a block of b (the b-label is a function
// of the a-label).
bool freeBelow(FreeScratch& s, const Label* a, const Label* b, int n);

// The number of blocks; the height is n minus it.
int freeBlocks(const Label* a, int n);

// The blocks of a as element sets, block b in masks[b]; returns their number.
int freeBlockMasks(const Label* a, int n, ElementSet* masks);

// Relabels an array of block numbers (any values below 64) into the
// canonical form above.
void canonicalize(Label* a, int n);

// The atom whose one block of two is {x, y} when a is an atom; false
// otherwise.
bool freeAtomPair(const Label* a, int n, int& x, int& y);

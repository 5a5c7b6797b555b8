// Proper sublattices that four partitions can be seen to lie in without a
// closure. Each holds 0 and 1 and misses an atom, so four partitions inside
// one of them do not generate Eq(n).
#pragma once

#include <cstdint>

#include "capacity.h"

struct BlockIndex;

// ---- Anchored pairs ----------------------------------------------------------
//
// For distinct elements x and y, the partitions in which x is a singleton
// block or lies in one block with y form a sublattice: the meet of two of
// them has x alone (when one has) or x with y (when both have), the join has
// x with y (when one has) or x alone (when both have x alone). It holds 0 and
// 1 but not the atom that joins x to a third element.

// A set of ordered pairs (x, y) of distinct elements (0-based), bit
// kEngineMaxN * x + y: one bit for each of the 11 * 11 pairs of the largest
// base set, in 128 bits. (A stride below n would give two pairs one bit, and
// a shared bit would then reject a set that shares no pair.)
inline constexpr int kPairStride = kEngineMaxN;
static_assert(kPairStride * kPairStride <= 128);
struct PairMask {
    std::uint64_t low;
    std::uint64_t high;
};
inline PairMask operator&(PairMask a, PairMask b) { return PairMask{a.low & b.low, a.high & b.high}; }
inline bool isEmpty(PairMask a) { return (a.low | a.high) == 0; }

// The anchored pairs (x, y) of the partition of the given rank: x a
// singleton block, or x and y in one block. Four partitions whose masks have
// a pair in common lie in that pair's sublattice.
PairMask anchoredPairs(const BlockIndex& index, Rank rank);

// ---- Anchored sets ---------------------------------------------------------
//
// The anchored pairs widen to sets: for an element y and a set A without y,
// the partitions in which every block that meets A lies inside A or holds y
// form a sublattice. In a meet, the block of an element of A is the
// intersection of its two blocks: inside A when one of them is, holding y
// when both hold y. In a join, the block of an element of A is a chain of
// blocks of the two; as long as they stay inside A so does the chain, and
// the first that leaves A holds y. It holds 0 and 1 but not the atom that
// joins an element of A to an element outside A other than y, so when
// A and y leave out an element, four partitions in it do not generate. For
// given x and y the least such A holding x grows from {x} by the blocks
// without y of its elements.

// True when some x, y give a least A with A and y leaving out an element,
// for the partitions of the four ranks.
bool shareAnchoredSet(const BlockIndex& index, const Rank* ranks);

// ---- Splitting below and above -----------------------------------------------
//
// For partitions P and Q the ideal below P together with the filter above Q
// is a sublattice: a join with a member above Q is above Q, a meet with a
// member below P is below P, and two members on one side stay on that side.
// It holds 0 and 1. When P is not the top and Q not the bottom it misses an
// atom: an atom above Q is Q itself, and were every other atom below P, so
// would be their join, the top. So four partitions that split into S and T
// with P = join(S) not the top and Q = meet(T) not the bottom do not
// generate. With S or T empty this says: the meet of the four must be the
// bottom and their join the top.

// The joins and meets of the subsets of {a, b, c}, by bit mask (bit 0 a,
// bit 1 b, bit 2 c); the join of no member is the bottom, the meet the top.
struct SplitBounds {
    std::int32_t join[8];
    std::int32_t meet[8];
    std::int32_t bottom;
    std::int32_t top;
};

// The bounds of {a, b, c}; bottom and top are the ranks of 0 and 1.
SplitBounds splitBounds(const BlockIndex& index, Rank a, Rank b, Rank c, Rank bottom, Rank top);

// True when {a, b, c, d} splits into S below P != top and T above Q != bottom.
bool splitsBelowAndAbove(const BlockIndex& index, const SplitBounds& s, Rank d);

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
// kPairStride * x + y of three 64-bit words: one bit for each of the 13 * 13
// pairs of the largest base set, 169 bits of 192. (A stride below n would
// give two pairs one bit, and a shared bit would then reject a set that
// shares no pair.) Up to n = 10 every bit lies in the first two words
// (13 * 9 + 8 = 125); the third is then always 0, and the test of a shared
// pair reads it all the same.
inline constexpr int kPairStride = kEngineMaxN;
inline constexpr int kPairWords = 3;
static_assert(kPairStride * kPairStride <= 64 * kPairWords);
struct PairMask {
    std::uint64_t word[kPairWords];
};
inline PairMask operator&(PairMask a, PairMask b) {
    return PairMask{{a.word[0] & b.word[0], a.word[1] & b.word[1], a.word[2] & b.word[2]}};
}
inline bool isEmpty(PairMask a) { return (a.word[0] | a.word[1] | a.word[2]) == 0; }

// The anchored pairs (x, y) of the partition of the given rank: x a
// singleton block, or x and y in one block. Four partitions whose masks have
// a pair in common lie in that pair's sublattice.
PairMask anchoredPairs(const BlockIndex& index, Rank rank);

// ---- Too few elements move -------------------------------------------------
//
// Four partitions that share no anchored pair move every element x in two
// of them at least: were x in a block of two or more elements in none of
// the four, it would be a singleton in all four, and every pair (x, y)
// would be anchored in all four; were it so in one only, P, then for y in
// x's block of P the pair (x, y) would be anchored in P (x with y) and in
// the other three (x a singleton). A partition of height h has at most 2h
// elements in blocks of two or more: a block of s >= 2 elements adds
// s - 1 >= s / 2 to the height. So four members of height h give at most
// 8h places to elements in such blocks, and 2n are needed. When 8h < 2n,
// that is 4h < n, every four partitions of height h share an anchored pair,
// every candidate of the layer fails, and the layer has no generating set.
// (At n = 12 these are heights 1 and 2, with 43680 and 1644902155
// candidates.) Reads nothing but n and h.
inline bool tooFewElementsMove(std::int32_t n, std::int32_t h) { return 4 * h < n; }

// The same count for a part of a candidate: the elements of a partition in
// blocks of two or more (the elements it moves).
ElementMask movedElements(const BlockIndex& index, Rank rank);

// The first members' moved elements leave a need that the members still to
// come cannot meet. Each element must be moved by two of the four; element x
// moved by c(x) of the given members needs 2 - c(x) more, and each member
// still to come moves x at most once and at most 2h elements in all. So a
// candidate whose first two members have 2 * #(moved by neither) +
// #(moved by one) > 2 * 2h, or whose first three leave an element moved by
// none or more than 2h elements moved by one, shares an anchored pair
// whatever its other members are. full is the mask of the n elements.
inline bool movesTooFewForTwoMore(ElementMask a, ElementMask b, ElementMask full, std::int32_t h) {
    const int none = __builtin_popcount(full & ~(a | b));
    const int once = __builtin_popcount(a ^ b);
    return 2 * none + once > 4 * h;
}
inline bool movesTooFewForOneMore(ElementMask a, ElementMask b, ElementMask c, ElementMask full, std::int32_t h) {
    if ((full & ~(a | b | c)) != 0) return true;
    const int twice = __builtin_popcount((a & b) | (a & c) | (b & c));
    const int once = __builtin_popcount(a | b | c) - twice;
    return once > 2 * h;
}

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

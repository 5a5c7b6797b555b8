// Proper sublattices of Eq(n) that four partitions can be seen to lie in
// without a closure, for n up to 64: the witnesses of a NO. Each holds the
// four and misses an atom, so the four do not generate Eq(n).
//
//  - join: the join J of the four is not the top. The partitions below J
//    form a sublattice (a meet or join of two of them is below J), and an
//    atom joining two blocks of J is not in it.
//  - pair (x, y): x ~ y in each of the four. The partitions with x ~ y form
//    a sublattice (x ~ y survives meets, as it holds in both, and joins, as
//    the join is coarser); it misses every atom but {x, y}.
//  - anchored (x, y): in each of the four, x is a singleton block or lies in
//    one block with y. These partitions form a sublattice D(x, y): in a meet
//    x is alone when it is alone in one of them and lies with y when it does
//    in both (and with nothing else, as x's block is x's block in one of
//    them intersected with the other); in a join, x's block is a chain of
//    blocks of the two, each {x} or holding y, so it is {x} or holds y. The
//    atom {x, z} for a third element z is not in it.
//  - map f: a map of the elements, neither the identity nor constant, that
//    sends every block of each of the four into a block of the same
//    partition. The partitions respected by f form a sublattice Con(f)
//    (a meet: x ~ y in both gives f(x) ~ f(y) in both; a join: f maps a
//    chain of blocks to a chain of blocks), and Con(f) misses an atom (an
//    atom {x, y} is respected exactly when f(x) = f(y) or
//    {f(x), f(y)} = {x, y}; if every atom were, f would be the identity, a
//    constant or, for n = 2, the swap; the proof for n >= 3 is in
//    engine/endomorphism.h).
//  - split S: the four split into a part S whose join P is not the top and
//    the rest T, whose meet Q is not the bottom. The partitions below P or
//    above Q form a sublattice (two below P join below P, two above Q meet
//    above Q, and a join with a member above Q is above Q, a meet with a
//    member below P below P). Its only atom above Q is Q itself, when Q is
//    one; were every other atom below P, so would be their join, and for
//    n >= 3 the atoms other than one join to the top: so it misses an atom.
//    (S empty is the pair kind, T empty the join kind.)
//  - closure: the closure of the four, listed, lacks an atom.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "free_partition.h"

enum class FreeWitnessKind : std::uint8_t { none, join, pair, anchored, map, split, closure };

struct FreeWitness {
    FreeWitnessKind kind;
    int x;                 // pair and anchored: the two elements (0-based)
    int y;
    Label map[kFreeMaxN];  // map: the image of each element (0-based)
    int part;              // split: the members of S, bit q for member q (a = bit 0)
};

// The join of the four is not the top.
bool joinIsBelowTop(FreeScratch& s, const Label* const* four, int n);

// Some x < y share a block in each of the four (their meet is not the
// bottom); the least such pair in x, then y.
bool shareAPair(const Label* const* four, int n, int& x, int& y);

// Some x != y are anchored in each of the four; the least x, then y.
bool shareAnAnchoredPair(const Label* const* four, int n, int& x, int& y);

// The four split into S (bit q of part for member q) below a partition
// other than the top and the rest above one other than the bottom; the
// least such part.
bool splitBelowAndAbove(FreeScratch& s, const Label* const* four, int n, int& part);

enum class MapOutcome : std::uint8_t { found, none, gaveUp, stopped };

// Looks for a map of the elements, neither the identity nor constant, that
// sends each block of each of the four into a block of the same partition:
// a search over the images, f(x) = v for one x and v != x first, each
// choice narrowed by keeping, for every block B, only the images in the
// blocks that every element of B can still reach. Gives up after nodes
// choices, or stops at the deadline or the stop flag (either may be
// absent). Writes the map found into map.
MapOutcome findRespectingMap(const Label* const* four, int n, std::int64_t nodes, bool timed,
                             std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* stop,
                             Label* map);

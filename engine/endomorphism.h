// Maps of the base set that respect partitions: a proper sublattice that
// four partitions can be seen to lie in by a small search on n elements
// instead of a closure on thousands of partitions.
//
// For a map f: {1,...,n} -> {1,...,n}, call a partition P compatible with f
// when x ~P y implies f(x) ~P f(y): f maps every block of P into a block of
// P. The partitions compatible with f form a sublattice Con(f) of Eq(n)
// that holds 0 and 1:
//   - meet: x ~ y in P ^ Q means x ~P y and x ~Q y, so f(x) ~P f(y) and
//     f(x) ~Q f(y), that is f(x) ~ f(y) in P ^ Q;
//   - join: x ~ y in P v Q means a chain x = z0, z1, ..., zk = y whose every
//     step lies in one block of P or of Q; f maps each step into one block
//     of the same partition, so f(z0), ..., f(zk) is such a chain from f(x)
//     to f(y).
// When n >= 3 and f is neither the identity nor constant, Con(f) misses an
// atom. An atom {x, y} is compatible exactly when f(x) = f(y) or
// {f(x), f(y)} = {x, y}. Were every atom compatible: f is not constant, so
// some x, y have f(x) != f(y), hence {f(x), f(y)} = {x, y}; take a third
// element z.
//   - If f(x) = x and f(y) = y: were f(z) = f(x) = x, the atom {y, z} would
//     need f(y) = f(z) (but y != x) or {y, x} = {y, z} (but x != z); so
//     f(z) != f(x), and the atom {x, z} gives {x, f(z)} = {x, z}, f(z) = z.
//     So f is the identity.
//   - If f(x) = y and f(y) = x: the atom {x, z} needs f(z) = y or
//     {y, f(z)} = {x, z}, impossible as y is neither x nor z; so f(z) = y.
//     Then the atom {y, z} has f(y) = x != y = f(z) and {x, y} != {y, z}.
// Either way a contradiction with f neither the identity nor constant. So
// four partitions compatible with such an f lie in the proper sublattice
// Con(f) and do not generate Eq(n).
//
// The other shortcuts are special maps of this kind: an anchored pair
// (x, y) is the map that sends x to y and fixes the rest, an anchored set
// (A, y) the map that sends A to y, and a permutation fixing the four
// partitions is a bijective one. The search below looks for any map.
#pragma once

#include <cstdint>

#include "blocks.h"
#include "capacity.h"

// What the search for a compatible map found.
enum class MapSearch {
    found,     // a map, neither the identity nor constant, compatible with every partition
    none,      // no such map: only the identity and the constants
    gaveUp,    // the search reached its budget of nodes without an answer
};

// Looks for a map of {1,...,n} other than the identity and the constants
// that maps each block of each of the count partitions (ranks) into a block
// of the same partition. A backtracking search over the images of the
// elements, the element with the fewest images left first, each choice
// narrowing the images of the elements of its blocks; it gives up after
// budget nodes. Reads the block masks of index; writes the map found into
// map[0..n) (0-based images) when map is not nullptr.
MapSearch findCompatibleMap(const BlockIndex& index, const Rank* ranks, int count, std::int32_t budget,
                            std::uint8_t* map = nullptr);

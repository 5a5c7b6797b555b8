// The lattice Eq(n) of one run as the engine reads it, and the layer of one
// search: built once per run for the n at hand (4 to 13), sized for it, and
// only read while workers search. The caller builds both: the dialogue
// programs from their loaded list and height layers, quartex-batch from the
// list it builds in memory.
#pragma once

#include <cstdint>
#include <vector>

#include "blocks.h"
#include "capacity.h"

struct EngineLattice {
    BlockIndex blocks;                  // masks and rank lookup (blocks.h)
    std::vector<std::uint8_t> height;   // by rank: n minus the number of blocks
    std::vector<std::uint8_t> isAtom;   // by rank: 1 for height 1
    std::int32_t n;
    Rank listCount;
    std::int32_t atomTotal;             // n(n - 1) / 2
    Rank bottom;                        // all singletons
    Rank top;                           // one block
};

// Sizes lattice for count partitions of {1,...,n}; the caller then gives
// each rank's canonical word (setLatticeWord) and calls finishLattice.
void startLattice(EngineLattice& lattice, std::int32_t n, Rank count);
void setLatticeWord(EngineLattice& lattice, Rank r, const std::uint8_t* bytes, int length);
// Builds the rank lookup and the per-rank facts. False when two ranks are one
// partition.
bool finishLattice(EngineLattice& lattice);

// The per-rank facts (height, atoms, bottom, top) of a lattice whose n,
// listCount and complete block index are set. Writes those facts only.
void fillLatticeFacts(EngineLattice& lattice);

// The number of blocks of each size of rank r: sizes[s] for s = 1..n.
void blockSizesOf(const EngineLattice& lattice, Rank r, std::int32_t* sizes);

// The layer of one search: its ranks in search order, the type
// representatives first.
struct EngineLayer {
    std::vector<Rank> ranks;  // ranks[1..L]
    LayerPosition L;
    LayerPosition R;          // representatives at positions 1..R
};

// The layer of height h in the order of the dialogue's prepared layers:
// the ranks of height h ascending, then the lowest-ranked partition of each
// block-size type moved to the front by the same exchanges, so that for
// n <= 9 it equals the dialogue's prepared layer.
void orderLayer(const EngineLattice& lattice, std::int32_t h, EngineLayer& layer);

// The number of candidates of a layer of L positions with R representatives:
// the sum over i = 1..R of C(L - i, 3).
WideCount layerCandidates(LayerPosition L, LayerPosition R);

// The layer of one search as the workers of the engine read it: the ranks
// in layer order and, per position, the facts the shortcuts look up, all
// computed once before the workers start and only read afterwards.
#pragma once

#include <cstdint>
#include <vector>

#include "shortcuts.h"

struct LayerView {
    std::int32_t L;                            // partitions in the layer
    std::int32_t R;                            // type representatives, at positions 1..R
    std::vector<std::int32_t> ranks;           // ranks[1..L]
    std::vector<std::uint16_t> rankPosition;   // rank -> position, 0 when not in the layer
    std::vector<std::int32_t> typeRep;         // position -> position of its type's representative
    std::vector<std::vector<std::uint16_t>> firstOrbitMin;  // [i][q]: orbits under Stab(p(i))
    std::int32_t bottomRank;
    std::int32_t topRank;
    std::vector<PairMask> anchored;            // position -> its anchored pairs (shortcuts.h)
};

// Fills view from the prepared layer h of heightLayers and the loaded list.
// Reads blockIndex, which must be built (prepareFastClosure).
void prepareView(LayerView& view, std::int32_t h);

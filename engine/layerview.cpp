/*
 * Builds the lookup tables of one layer before a search starts. The rank and position tables come
 * first, because the orbit step is handed both. Types, orbit minima and anchored pairs follow,
 * indexed by positions counted from 1, so their slot 0 is padding.
 */
#include "layerview.h"

#include "layers.h"
#include "list.h"
#include "symmetry.h"

void prepareView(LayerView& view, std::int32_t h) {
    const HeightLayer& layer = heightLayers[h];
    const std::int32_t L = layer.count;
    view.L = L;
    view.R = layer.representativeCount;
    view.ranks.assign(layer.ranks, layer.ranks + L + 1);
    view.rankPosition.assign(static_cast<std::size_t>(partitionList.listCount) + 1, 0);
    // Ranks outside the layer keep the 0 assigned above, which no position uses. Positions are
    // stored in 16 bits, so L may be at most 65535.
    for (std::int32_t q = 1; q <= L; ++q) view.rankPosition[layer.ranks[q]] = static_cast<std::uint16_t>(q);

    // Type of each position: the representative among positions 1..R with
    // the same block sizes.
    view.typeRep.assign(static_cast<std::size_t>(L) + 1, 0);
    std::vector<BlockSizeVector> repVector(static_cast<std::size_t>(view.R) + 1);
    for (std::int32_t t = 1; t <= view.R; ++t) blockSizeVector(partitionList.word[layer.ranks[t]], repVector[t]);
    for (std::int32_t q = 1; q <= L; ++q) {
        BlockSizeVector v;
        blockSizeVector(partitionList.word[layer.ranks[q]], v);
        // The scan ends at the first representative with equal block sizes; without a match the
        // entry stays 0.
        for (std::int32_t t = 1; t <= view.R; ++t) {
            if (sameBlockSizes(v, repVector[t])) {
                view.typeRep[q] = t;
                break;
            }
        }
    }

    view.firstOrbitMin.assign(static_cast<std::size_t>(view.R) + 1, {});
    std::vector<std::uint16_t> parent(static_cast<std::size_t>(L) + 1);
    Generators gens{};
    for (std::int32_t i = 1; i <= view.R; ++i) {
        std::vector<std::uint16_t>& orbitMin = view.firstOrbitMin[i];
        orbitMin.resize(static_cast<std::size_t>(L) + 1);
        const std::int32_t single[1] = {layer.ranks[i]};
        stabilizerGenerators(single, 1, gens);
        layerOrbits(gens, view.ranks.data(), L, view.rankPosition.data(), orbitMin.data(), parent.data());
    }

    view.anchored.assign(static_cast<std::size_t>(L) + 1, PairMask{0, 0});
    for (std::int32_t q = 1; q <= L; ++q) view.anchored[q] = anchoredPairs(layer.ranks[q]);

    // The bottom (all singletons) has rank 1; the top is the one-block word.
    view.bottomRank = 1;
    view.topRank = 1;
    // For n = 9 the top is the word of height 8 and the bottom the word of height 0.
    for (std::int32_t r = 1; r <= partitionList.listCount; ++r) {
        if (heightOf(partitionList.word[r]) == partitionList.n - 1) view.topRank = r;
        if (heightOf(partitionList.word[r]) == 0) view.bottomRank = r;
    }
}

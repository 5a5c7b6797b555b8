#include "layer_view.h"

#include "symmetry.h"

namespace {

// Whether the preparing is to end: a relaxed load, made every kStopStride
// positions of a pass.
constexpr LayerPosition kStopStride = 4096;

bool stopSet(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(std::memory_order_relaxed); }

}  // namespace

bool prepareView(LayerView& view, const EngineLattice& lattice, const EngineLayer& layer,
                 const std::atomic<bool>* stop) {
    const LayerPosition L = layer.L;
    const BlockIndex& index = lattice.blocks;
    view.lattice = &lattice;
    view.L = L;
    view.R = layer.R;
    view.ranks = layer.ranks;
    view.rankPosition.assign(static_cast<std::size_t>(lattice.listCount) + 1, 0);
    for (LayerPosition q = 1; q <= L; ++q) view.rankPosition[static_cast<std::size_t>(layer.ranks[static_cast<std::size_t>(q)])] = q;

    // Type of each position: the representative among positions 1..R with
    // the same block sizes.
    const std::size_t stride = static_cast<std::size_t>(lattice.n) + 1;
    view.typeRep.assign(static_cast<std::size_t>(L) + 1, 0);
    std::vector<std::int32_t> repSizes((static_cast<std::size_t>(view.R) + 1) * stride);
    for (LayerPosition t = 1; t <= view.R; ++t) {
        blockSizesOf(lattice, layer.ranks[static_cast<std::size_t>(t)], repSizes.data() + static_cast<std::size_t>(t) * stride);
    }
    std::vector<std::int32_t> sizes(stride);
    for (LayerPosition q = 1; q <= L; ++q) {
        if (q % kStopStride == 0 && stopSet(stop)) return false;
        blockSizesOf(lattice, layer.ranks[static_cast<std::size_t>(q)], sizes.data());
        for (LayerPosition t = 1; t <= view.R; ++t) {
            bool same = true;
            for (std::size_t s = 1; s < stride; ++s) same = same && sizes[s] == repSizes[static_cast<std::size_t>(t) * stride + s];
            if (same) {
                view.typeRep[static_cast<std::size_t>(q)] = t;
                break;
            }
        }
    }

    view.firstOrbitMin.assign(static_cast<std::size_t>(view.R) + 1, {});
    std::vector<LayerPosition> parent(static_cast<std::size_t>(L) + 1);
    Generators gens{};
    for (LayerPosition i = 1; i <= view.R; ++i) {
        std::vector<LayerPosition>& orbitMin = view.firstOrbitMin[static_cast<std::size_t>(i)];
        orbitMin.resize(static_cast<std::size_t>(L) + 1);
        const Rank single[1] = {layer.ranks[static_cast<std::size_t>(i)]};
        stabiliserGenerators(index, single, 1, gens);
        if (!layerOrbits(index, gens, view.ranks.data(), L, view.rankPosition.data(), orbitMin.data(), parent.data(),
                         stop)) {
            return false;
        }
    }

    view.anchored.assign(static_cast<std::size_t>(L) + 1, PairMask{{0, 0, 0}});
    for (LayerPosition q = 1; q <= L; ++q) {
        if (q % kStopStride == 0 && stopSet(stop)) return false;
        view.anchored[static_cast<std::size_t>(q)] = anchoredPairs(index, layer.ranks[static_cast<std::size_t>(q)]);
    }

    view.bottomRank = lattice.bottom;
    view.topRank = lattice.top;
    return true;
}

const LayerView& viewForSearch(PreparedView* kept, const EngineLattice& lattice, std::int32_t h,
                               const EngineLayer& layer, LayerView& own, const std::atomic<bool>* stop) {
    if (kept == nullptr) {
        prepareView(own, lattice, layer, stop);
        return own;
    }
    const bool fits = kept->lattice == &lattice && kept->h == h && kept->L == layer.L && kept->R == layer.R;
    if (!fits) {
        kept->lattice = nullptr;
        if (!prepareView(kept->view, lattice, layer, stop)) return kept->view;
        kept->lattice = &lattice;
        kept->h = h;
        kept->L = layer.L;
        kept->R = layer.R;
    }
    return kept->view;
}

/*
 * Prepares the tables that the searching threads share for one layer, and reuses a kept set when
 * it still fits. prepareView first inverts the rank list, then finds types, orbits and anchored
 * pairs; the orbit walks need the inverted list. In the passes cut into pieces here, each piece
 * writes only the slots of its own positions, so the threads need no lock. A pass that is cut
 * short makes prepareView return false with the view partly filled.
 */
#include "layer_view.h"

#include "parallel.h"
#include "symmetry.h"

namespace {

// Whether the preparing is to end: a relaxed load, made every kStopStride
// positions of a pass.
constexpr LayerPosition kStopStride = 4096;

// Relaxed order is enough because the flag only ends work; no other data is read on the strength
// of it.
bool stopSet(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(std::memory_order_relaxed); }

}  // namespace

bool prepareView(LayerView& view, const EngineLattice& lattice, const EngineLayer& layer,
                 const std::atomic<bool>* stop, int threads) {
    const LayerPosition L = layer.L;
    const BlockIndex& index = lattice.blocks;
    // The view keeps a pointer, so the lattice must outlive it.
    view.lattice = &lattice;
    view.L = L;
    view.R = layer.R;
    view.ranks = layer.ranks;
    view.rankPosition.assign(static_cast<std::size_t>(lattice.listCount) + 1, 0);
    // The inverse of ranks: a rank outside the layer keeps 0, which is no position.
    for (LayerPosition q = 1; q <= L; ++q) view.rankPosition[static_cast<std::size_t>(layer.ranks[static_cast<std::size_t>(q)])] = q;

    // Type of each position: the representative among positions 1..R with
    // the same block sizes. Each position is its own step, so the threads
    // take the positions in pieces.
    const std::size_t stride = static_cast<std::size_t>(lattice.n) + 1;
    view.typeRep.assign(static_cast<std::size_t>(L) + 1, 0);
    // Row t starts at t * stride, so row 0 is unused; for n = 4, representative 2 starts at entry
    // 10.
    std::vector<std::int32_t> repSizes((static_cast<std::size_t>(view.R) + 1) * stride);
    for (LayerPosition t = 1; t <= view.R; ++t) {
        blockSizesOf(lattice, layer.ranks[static_cast<std::size_t>(t)], repSizes.data() + static_cast<std::size_t>(t) * stride);
    }
    // The range is half open, hence L + 1 to include the last position.
    const bool typed = forEachPiece(threads, 1, std::int64_t{L} + 1, kStopStride, [&](std::int64_t first, std::int64_t last) {
        if (stopSet(stop)) return false;
        std::int32_t sizes[kEngineMaxN + 1];
        for (auto q = static_cast<LayerPosition>(first); q < last; ++q) {
            blockSizesOf(lattice, layer.ranks[static_cast<std::size_t>(q)], sizes);
            for (LayerPosition t = 1; t <= view.R; ++t) {
                bool same = true;
                for (std::size_t s = 1; s < stride; ++s) same = same && sizes[s] == repSizes[static_cast<std::size_t>(t) * stride + s];
                if (same) {
                    view.typeRep[static_cast<std::size_t>(q)] = t;
                    // Representatives differ in their block sizes, so the first match is the only
                    // one.
                    break;
                }
            }
        }
        return true;
    });
    if (!typed) return false;

    // The orbits under the stabiliser of each representative: the
    // representatives one after the other, the positions of each walk shared
    // by the threads (layerOrbits).
    view.firstOrbitMin.assign(static_cast<std::size_t>(view.R) + 1, {});
    // One scratch array serves the walks of all representatives, which is why they run in turn and
    // not side by side.
    std::vector<LayerPosition> parent(static_cast<std::size_t>(L) + 1);
    Generators gens{};
    for (LayerPosition i = 1; i <= view.R; ++i) {
        std::vector<LayerPosition>& orbitMin = view.firstOrbitMin[static_cast<std::size_t>(i)];
        orbitMin.resize(static_cast<std::size_t>(L) + 1);
        const Rank single[1] = {layer.ranks[static_cast<std::size_t>(i)]};
        stabiliserGenerators(index, single, 1, gens);
        if (!layerOrbits(index, gens, view.ranks.data(), L, view.rankPosition.data(), orbitMin.data(), parent.data(),
                         stop, threads)) {
            return false;
        }
    }

    // Sized before the threads start, so that no piece has to grow the vector while others write
    // to it.
    view.anchored.assign(static_cast<std::size_t>(L) + 1, PairMask{{0, 0, 0}});
    const bool anchored = forEachPiece(threads, 1, std::int64_t{L} + 1, kStopStride, [&](std::int64_t first, std::int64_t last) {
        if (stopSet(stop)) return false;
        for (auto q = static_cast<LayerPosition>(first); q < last; ++q) {
            view.anchored[static_cast<std::size_t>(q)] = anchoredPairs(index, layer.ranks[static_cast<std::size_t>(q)]);
        }
        return true;
    });
    if (!anchored) return false;

    view.bottomRank = lattice.bottom;
    view.topRank = lattice.top;
    return true;
}

const LayerView& viewForSearch(PreparedView* kept, const EngineLattice& lattice, std::int32_t h,
                               const EngineLayer& layer, LayerView& own, const std::atomic<bool>* stop, int threads) {
    if (kept == nullptr) {
        // The result is not passed on, so the caller has to look at the stop flag before reading
        // the view. The reference returned is to own, which must live as long as it is used.
        prepareView(own, lattice, layer, stop, threads);
        return own;
    }
    // The fit is judged by the lattice's address, the height and the two sizes, not by the ranks
    // themselves, so lattice and layer must stay unchanged while the view is kept.
    const bool fits = kept->lattice == &lattice && kept->h == h && kept->L == layer.L && kept->R == layer.R;
    if (!fits) {
        // Cleared before the rebuild and set again only after it succeeds: a view left unfinished
        // by a stop then matches no lattice, and the next search prepares it anew.
        kept->lattice = nullptr;
        if (!prepareView(kept->view, lattice, layer, stop, threads)) return kept->view;
        kept->lattice = &lattice;
        kept->h = h;
        kept->L = layer.L;
        kept->R = layer.R;
    }
    return kept->view;
}

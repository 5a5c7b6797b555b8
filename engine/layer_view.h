// The layer of one search as the workers of the engine read it: the ranks
// in layer order and, per position, the facts the shortcuts look up, all
// computed once before the workers start and only read afterwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "engine_lattice.h"
#include "shortcuts.h"

struct LayerView {
    const EngineLattice* lattice;              // the run's lattice
    LayerPosition L;                           // partitions in the layer
    LayerPosition R;                           // type representatives, at positions 1..R
    std::vector<Rank> ranks;                   // ranks[1..L]
    std::vector<LayerPosition> rankPosition;   // rank -> position, 0 when not in the layer
    std::vector<LayerPosition> typeRep;        // position -> position of its type's representative
    std::vector<std::vector<LayerPosition>> firstOrbitMin;  // [i][q]: orbits under Stab(p(i))
    Rank bottomRank;
    Rank topRank;
    std::vector<PairMask> anchored;            // position -> its anchored pairs (shortcuts.h)
};

// Fills view from the layer (in search order) of the lattice, which view
// keeps a pointer to. With stop (nullptr: none), looked at every few
// thousand positions of each pass (the view of a layer of n = 12 takes
// seconds): false, with view unfinished, when it was set. threads share the
// passes over the positions (the run's thread count); the view is the same
// for every count.
bool prepareView(LayerView& view, const EngineLattice& lattice, const EngineLayer& layer,
                 const std::atomic<bool>* stop = nullptr, int threads = 1);

// A prepared view kept by a caller that searches one layer in many short
// ranges (the work units of a search across processes), so that the layer is
// prepared once and not for every range. It names what it was prepared for:
// the lattice, the height and the layer's size and representatives (a
// caller keeps one layer per height of a lattice).
struct PreparedView {
    LayerView view;
    const EngineLattice* lattice = nullptr;  // nullptr: nothing prepared yet
    std::int32_t h = 0;
    LayerPosition L = 0;
    LayerPosition R = 0;
};

// The view of the layer of height h for a search: kept's when it was
// prepared for this lattice and layer, else kept prepared again; without
// kept (nullptr), own prepared. Writes kept or own. When stop (nullptr:
// none) cut the preparing short, the view returned is unfinished and kept
// holds nothing prepared: the caller looks at stop before using it.
// threads prepare it, as prepareView's.
const LayerView& viewForSearch(PreparedView* kept, const EngineLattice& lattice, std::int32_t h,
                               const EngineLayer& layer, LayerView& own, const std::atomic<bool>* stop = nullptr,
                               int threads = 1);

// The counting mode of the engine: every candidate of the layer is decided
// and each orbit of generating sets is counted once, at its least image
// (orbits.h), with its set stabiliser. The workers list the orbits each
// task counted; the scheduler adds them to the tally in task order, so a
// tally cut at a committed point holds the exact counts of the candidates
// before it.
#pragma once

#include <array>
#include <cstdint>
#include <map>

#include "capacity.h"

// One orbit as a worker counted it.
struct CountedOrbit {
    LayerPosition position[4];  // the least image, i < j < k < l
    std::int32_t stabiliser;    // the order of its set stabiliser, dividing 24
};

// The set stabiliser of a generating set embeds into S_4 (orbits.h), so its
// order divides 24: one of 1, 2, 3, 4, 6, 8, 12, 24.
inline constexpr int kStabiliserOrders = 25;

// The counts of the orbits committed so far.
struct CountTally {
    WideCount sets = 0;                                    // generating 4-sets: the sum of the orbit sizes
    WideCount orbits = 0;
    WideCount byStabiliser[kStabiliserOrders] = {};        // orbits by the order of the set stabiliser
    // Orbits by their members' types: the type representatives' positions, ascending.
    std::map<std::array<LayerPosition, 4>, WideCount> byType;
    bool hasFirst = false;
    LayerPosition first[4] = {0, 0, 0, 0};                 // the first orbit in candidate order
};

// Adds one orbit of the layer with the given type representatives
// (typeRep, by position) to tally; nFactorial is n!. Writes tally.
void addOrbit(CountTally& tally, const CountedOrbit& orbit, const LayerPosition* typeRep, std::int64_t nFactorial);

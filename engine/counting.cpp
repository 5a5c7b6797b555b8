/*
 * Adds orbits one by one to a tally, in candidate order because only the first sets tally.first.
 */
#include "counting.h"

#include <algorithm>

void addOrbit(CountTally& tally, const CountedOrbit& orbit, const LayerPosition* typeRep, std::int64_t nFactorial) {
    if (!tally.hasFirst) {
        tally.hasFirst = true;
        for (int q = 0; q < 4; ++q) tally.first[q] = orbit.position[q];
    }
    ++tally.orbits;
    ++tally.byStabiliser[orbit.stabiliser];
    // Orbit-stabiliser: the orbit holds n! / |stabiliser| sets.
    tally.sets += nFactorial / orbit.stabiliser;
    std::array<LayerPosition, 4> types{};
    for (int q = 0; q < 4; ++q) types[static_cast<std::size_t>(q)] = typeRep[orbit.position[q]];
    // Sorted, so types 7, 2, 7, 5 and 2, 5, 7, 7 share one key.
    std::sort(types.begin(), types.end());
    ++tally.byType[types];
}

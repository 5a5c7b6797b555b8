#include "pair_orbits.h"

#include <algorithm>

void preparePairOrbits(PairOrbits& o, LayerPosition L) {
    const std::size_t positions = static_cast<std::size_t>(L) + 1;
    o.bound.assign(positions, 0);
    o.stamp.assign(positions, 0);
    o.walked.assign(positions, 0);
    o.queue.assign(positions, 0);
    o.pairStamp = 0;
    o.walkStamp = 0;
}

void startPairOrbits(PairOrbits& o) {
    if (++o.pairStamp == 0) {
        std::fill(o.stamp.begin(), o.stamp.end(), 0);
        o.pairStamp = 1;
    }
}

bool pairOrbitHasEarlierPosition(PairOrbits& o, const BlockIndex& index, const Generators& gens, const Rank* ranks,
                                 const LayerPosition* rankPosition, LayerPosition k) {
    if (o.stamp[static_cast<std::size_t>(k)] == o.pairStamp) return o.bound[static_cast<std::size_t>(k)] < k;
    if (++o.walkStamp == 0) {
        std::fill(o.walked.begin(), o.walked.end(), 0);
        o.walkStamp = 1;
    }
    std::int32_t head = 0;
    std::int32_t tail = 0;
    o.queue[static_cast<std::size_t>(tail++)] = k;
    o.walked[static_cast<std::size_t>(k)] = o.walkStamp;
    LayerPosition below = k;  // a position of k's orbit below k, once one is met
    while (head < tail && below == k) {
        const LayerPosition p = o.queue[static_cast<std::size_t>(head++)];
        for (int g = 0; g < gens.count; ++g) {
            const LayerPosition image = rankPosition[permutedRank(index, ranks[p], gens.image[g])];
            if (image < k) {
                below = image;
                break;
            }
            const auto at = static_cast<std::size_t>(image);
            if (o.stamp[at] == o.pairStamp && o.bound[at] < k) {
                // A position of the orbit below k, met by an earlier walk.
                below = o.bound[at];
                break;
            }
            if (o.walked[at] != o.walkStamp) {
                o.walked[at] = o.walkStamp;
                o.queue[static_cast<std::size_t>(tail++)] = image;
            }
        }
    }
    // Every position reached lies in k's orbit and at or above k: below is
    // a bound for each (k itself when the orbit was walked to its end).
    for (std::int32_t q = 0; q < tail; ++q) {
        const auto at = static_cast<std::size_t>(o.queue[static_cast<std::size_t>(q)]);
        o.bound[at] = below;
        o.stamp[at] = o.pairStamp;
    }
    return below < k;
}

#include "endomorphism.h"

namespace {

struct MapState {
    std::int32_t n;
    std::int32_t count;
    const ElementMask* blocks[4];  // per partition: the block of each element
    std::int32_t nodesLeft;
    bool gaveUp;
};

// image[x]: the images still possible for x (a mask of elements); fixed[x]
// the chosen one, or -1. Chooses an image for the unfixed element with the
// fewest left; returns true when the choices made complete a map that is
// neither the identity nor constant.
bool extend(MapState& s, ElementMask* image, std::int8_t* fixed) {
    if (--s.nodesLeft < 0) {
        s.gaveUp = true;
        return false;
    }
    std::int32_t chosen = -1;
    int fewest = 99;
    for (std::int32_t x = 0; x < s.n; ++x) {
        if (fixed[x] >= 0) continue;
        const int left = __builtin_popcount(image[x]);
        if (left < fewest) {
            fewest = left;
            chosen = x;
        }
    }
    if (chosen < 0) {
        bool identity = true;
        bool constant = true;
        for (std::int32_t x = 0; x < s.n; ++x) {
            identity = identity && fixed[x] == x;
            constant = constant && fixed[x] == fixed[0];
        }
        return !identity && !constant;
    }
    ElementMask choices = image[chosen];
    while (choices != 0) {
        const int t = __builtin_ctz(choices);
        choices = static_cast<ElementMask>(choices & (choices - 1));
        ElementMask savedImage[kEngineMaxN];
        for (std::int32_t x = 0; x < s.n; ++x) savedImage[x] = image[x];
        fixed[chosen] = static_cast<std::int8_t>(t);
        image[chosen] = static_cast<ElementMask>(1U << t);
        // f(chosen) = t: every y in a block with chosen must go into the
        // block of t in that partition.
        bool possible = true;
        for (std::int32_t p = 0; p < s.count && possible; ++p) {
            ElementMask mates = static_cast<ElementMask>(s.blocks[p][chosen] & ~(1U << chosen));
            const ElementMask target = s.blocks[p][t];
            while (mates != 0) {
                const int y = __builtin_ctz(mates);
                mates = static_cast<ElementMask>(mates & (mates - 1));
                image[y] = static_cast<ElementMask>(image[y] & target);
                if (image[y] == 0 || (fixed[y] >= 0 && (image[y] >> fixed[y] & 1U) == 0)) {
                    possible = false;
                    break;
                }
            }
        }
        if (possible && extend(s, image, fixed)) return true;
        fixed[chosen] = -1;
        for (std::int32_t x = 0; x < s.n; ++x) image[x] = savedImage[x];
        if (s.gaveUp) return false;
    }
    return false;
}

}  // namespace

MapSearch findCompatibleMap(const BlockIndex& index, const Rank* ranks, int count, std::int32_t budget,
                            std::uint8_t* map) {
    MapState s{};
    s.n = index.n;
    s.count = count;
    for (int p = 0; p < count; ++p) s.blocks[p] = blocksOf(index, ranks[p]);
    s.nodesLeft = budget;
    s.gaveUp = false;
    ElementMask image[kEngineMaxN];
    std::int8_t fixed[kEngineMaxN];
    for (std::int32_t x = 0; x < s.n; ++x) {
        image[x] = index.fullMask;
        fixed[x] = -1;
    }
    if (extend(s, image, fixed)) {
        if (map != nullptr) {
            for (std::int32_t x = 0; x < s.n; ++x) map[x] = static_cast<std::uint8_t>(fixed[x]);
        }
        return MapSearch::found;
    }
    return s.gaveUp ? MapSearch::gaveUp : MapSearch::none;
}

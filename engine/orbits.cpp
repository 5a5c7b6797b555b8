#include "orbits.h"

#include <algorithm>

#include "layer_view.h"

static_assert(2 * kEngineMaxN + kEngineMaxN * (kEngineMaxN - 1) / 2 <= kMaxGenerators,
              "the orbit walks of the least-image test need every generator of a stabiliser");

namespace {

// The blocks of the common refinement of t partitions and, for each
// partition, which of those blocks lie in one of its blocks (symmetry.h).
using MeetBlocks = CommonRefinement;

struct MappingSearch {
    const MeetBlocks* from;
    const MeetBlocks* to;
    int t;
    int map[kEngineMaxN];
    bool used[kEngineMaxN];
};

// Block u of the from-side may go onto block v of the to-side, given the
// blocks before u already mapped.
bool fits(const MappingSearch& s, int u, int v) {
    if (s.used[v] || s.from->signature[u] != s.to->signature[v]) return false;
    for (int w = 0; w < u; ++w) {
        for (int q = 0; q < s.t; ++q) {
            const bool a = ((s.from->together[q][u] >> w) & 1U) != 0;
            const bool b = ((s.to->together[q][v] >> s.map[w]) & 1U) != 0;
            if (a != b) return false;
        }
    }
    return true;
}

bool extendMapping(MappingSearch& s, int u) {
    if (u == s.from->m) return true;
    for (int v = 0; v < s.to->m; ++v) {
        if (!fits(s, u, v)) continue;
        s.map[u] = v;
        s.used[v] = true;
        if (extendMapping(s, u + 1)) return true;
        s.used[v] = false;
    }
    return false;
}

// What the least-image test follows: the set, its ranks, and the members
// sent so far onto the set's first positions.
struct LeastSearch {
    const LayerView* view;
    OrbitScratch* scratch;
    const LayerPosition* s;
    int t;                   // members of the set, 2 to 4
    Rank ranks[4];
    int order[4];            // order[q]: the member sent onto position s[q]
    bool gensReady[2];
};

// The least position of the orbit of position z under the group generated
// by gens, as far as it matters (the walk must see the whole orbit: a
// missing generator would let a copy pass as least, so it relies on
// stabiliserGenerators never reaching kMaxGenerators, which holds for n <= 11:
// at most two generators in each of at most 11 blocks and one for each of
// the 55 pairs of blocks): below is set when a position under bound
// is reached (the walk stops there), reached when bound itself is.
void walkOrbit(const LayerView& view, OrbitScratch& scratch, const Generators& gens, LayerPosition z,
               LayerPosition bound, bool& below, bool& reached) {
    below = z < bound;
    reached = z == bound;
    if (below || gens.count == 0) return;
    if (++scratch.stamp == 0) {  // the stamps wrapped around: forget every walk
        std::fill(scratch.seen.begin(), scratch.seen.end(), 0);
        scratch.stamp = 1;
    }
    const BlockIndex& index = view.lattice->blocks;
    std::int32_t head = 0;
    std::int32_t tail = 0;
    scratch.queue[static_cast<std::size_t>(tail++)] = z;
    scratch.seen[static_cast<std::size_t>(z)] = scratch.stamp;
    while (head < tail) {
        const LayerPosition p = scratch.queue[static_cast<std::size_t>(head++)];
        for (int g = 0; g < gens.count; ++g) {
            const LayerPosition image =
                view.rankPosition[static_cast<std::size_t>(permutedRank(index, view.ranks[static_cast<std::size_t>(p)], gens.image[g]))];
            if (image < bound) {
                below = true;
                return;
            }
            if (image == bound) reached = true;
            if (scratch.seen[static_cast<std::size_t>(image)] != scratch.stamp) {
                scratch.seen[static_cast<std::size_t>(image)] = scratch.stamp;
                scratch.queue[static_cast<std::size_t>(tail++)] = image;
            }
        }
    }
}

// True when some image of the set below s begins with members order[0..m-1]
// sent onto s[0..m-1].
bool imageBelow(LeastSearch& ls, int m) {
    if (m == ls.t) return false;
    const LayerView& view = *ls.view;
    const BlockIndex& index = view.lattice->blocks;
    const LayerPosition* s = ls.s;
    bool usedMember[4] = {false, false, false, false};
    for (int q = 0; q < m; ++q) usedMember[ls.order[q]] = true;
    // A permutation sending the chosen members onto the set's first positions.
    std::uint8_t image[kEngineMaxN];
    if (m >= 2) {
        Rank from[4];
        Rank to[4];
        for (int q = 0; q < m; ++q) {
            from[q] = ls.ranks[ls.order[q]];
            to[q] = view.ranks[static_cast<std::size_t>(s[q])];
        }
        // The prefix was reached through ties, so some permutation does it.
        if (!findMapping(index, from, to, m, image)) return false;
        if (!ls.gensReady[m - 2]) {
            stabiliserGenerators(index, to, m, ls.scratch->gens[m - 2]);
            ls.gensReady[m - 2] = true;
        }
    } else if (m == 1) {
        const Rank from[1] = {ls.ranks[ls.order[0]]};
        const Rank to[1] = {view.ranks[static_cast<std::size_t>(s[0])]};
        if (!findMapping(index, from, to, 1, image)) return false;
    }
    for (int y = 0; y < ls.t; ++y) {
        if (usedMember[y]) continue;
        bool below = false;
        bool reached = false;
        if (m == 0) {
            // Under every permutation, a member's least image is its type's representative.
            const LayerPosition least = view.typeRep[static_cast<std::size_t>(view.rankPosition[static_cast<std::size_t>(ls.ranks[y])])];
            below = least < s[0];
            reached = least == s[0];
        } else {
            const LayerPosition z = view.rankPosition[static_cast<std::size_t>(permutedRank(index, ls.ranks[y], image))];
            if (m == 1) {
                const LayerPosition least = view.firstOrbitMin[static_cast<std::size_t>(s[0])][static_cast<std::size_t>(z)];
                below = least < s[1];
                reached = least == s[1];
            } else {
                walkOrbit(view, *ls.scratch, ls.scratch->gens[m - 2], z, s[m], below, reached);
            }
        }
        if (below) return true;
        if (reached) {
            ls.order[m] = y;
            if (imageBelow(ls, m + 1)) return true;
        }
    }
    return false;
}

}  // namespace

bool findMapping(const BlockIndex& index, const Rank* from, const Rank* to, int t, std::uint8_t* image) {
    MeetBlocks a;
    MeetBlocks b;
    commonRefinement(index, from, t, a);
    commonRefinement(index, to, t, b);
    if (a.m != b.m) return false;
    MappingSearch s{&a, &b, t, {}, {}};
    if (!extendMapping(s, 0)) return false;
    // Lift: block u onto block map[u], elements in increasing order.
    for (int u = 0; u < a.m; ++u) {
        std::uint32_t f = a.mask[u];
        std::uint32_t g = b.mask[s.map[u]];
        while (f != 0) {
            image[__builtin_ctz(f)] = static_cast<std::uint8_t>(__builtin_ctz(g));
            f &= f - 1;
            g &= g - 1;
        }
    }
    return true;
}

int setStabiliserOrder(const BlockIndex& index, const Rank* four) {
    int p[4] = {0, 1, 2, 3};
    int order = 0;
    std::uint8_t image[kEngineMaxN];
    do {
        const Rank to[4] = {four[p[0]], four[p[1]], four[p[2]], four[p[3]]};
        if (findMapping(index, four, to, 4, image)) ++order;
    } while (std::next_permutation(p, p + 4));
    return order;
}

void prepareOrbitScratch(OrbitScratch& scratch, LayerPosition L) {
    scratch.gens[0].count = 0;
    scratch.gens[1].count = 0;
    scratch.seen.assign(static_cast<std::size_t>(L) + 1, 0);
    scratch.queue.assign(static_cast<std::size_t>(L) + 1, 0);
    scratch.stamp = 0;
}

bool isLeastOfOrbit(const LayerView& view, OrbitScratch& scratch, const LayerPosition* s, int t) {
    LeastSearch ls{&view, &scratch, s, t, {}, {0, 0, 0, 0}, {false, false}};
    for (int q = 0; q < t; ++q) ls.ranks[q] = view.ranks[static_cast<std::size_t>(s[q])];
    return !imageBelow(ls, 0);
}

/*
 * Tests whether four partitions lie together in one proper sublattice, working from their block
 * masks, joins and meets instead of a closure. A hit proves that they do not generate, while a
 * miss leaves the question open. The split test has two stages: the bounds of three members are
 * computed once and can then be reused for each fourth member.
 */
#include "shortcuts.h"

#include "blocks.h"

PairMask anchoredPairs(const BlockIndex& index, Rank rank) {
    const ElementMask* blocks = blocksOf(index, rank);
    PairMask m{{0, 0, 0}};
    for (int x = 0; x < index.n; ++x) {
        // A singleton x is anchored to every other y: with n = 4 and blocks {0,1}, {2}, {3}, x = 0
        // gives only (0,1), but x = 2 gives (2,0), (2,1) and (2,3).
        const bool singleton = blocks[x] == (1U << x);
        for (int y = 0; y < index.n; ++y) {
            if (x == y || !(singleton || ((blocks[x] >> y) & 1U))) continue;
            const int bit = kPairStride * x + y;
            m.word[bit >> 6] |= std::uint64_t{1} << (bit & 63);
        }
    }
    return m;
}

ElementMask movedElements(const BlockIndex& index, Rank rank) {
    const ElementMask* blocks = blocksOf(index, rank);
    ElementMask moved = 0;
    for (int x = 0; x < index.n; ++x) {
        if (blocks[x] != (1U << x)) moved = static_cast<ElementMask>(moved | (1U << x));
    }
    return moved;
}

bool shareAnchoredSet(const BlockIndex& index, const Rank* ranks) {
    const int n = index.n;
    const std::uint32_t full = index.fullMask;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            if (x == y) continue;
            // The least A holding x: add the blocks without y of its elements
            // until nothing changes.
            std::uint32_t set = 1U << x;
            // Differs from set, which holds x, so the first round always runs.
            std::uint32_t grown = 0;
            while (grown != set) {
                grown = set;
                for (int g = 0; g < 4; ++g) {
                    const ElementMask* blocks = blocksOf(index, ranks[g]);
                    for (std::uint32_t rest = grown; rest != 0; rest &= rest - 1) {
                        const std::uint32_t block = blocks[__builtin_ctz(rest)];
                        // Blocks holding y are skipped, so y never enters set and has to be added
                        // for the comparison with full.
                        if (((block >> y) & 1U) == 0) set |= block;
                    }
                }
            }
            if ((set | (1U << y)) != full) return true;
        }
    }
    return false;
}

SplitBounds splitBounds(const BlockIndex& index, Rank a, Rank b, Rank c, Rank bottom, Rank top) {
    const Rank member[3] = {a, b, c};
    SplitBounds s{};
    s.bottom = bottom;
    s.top = top;
    s.join[0] = bottom;
    s.meet[0] = top;
    for (int set = 1; set < 8; ++set) {
        // rest is smaller than set, so its entries are already filled: set = 6 takes b and the
        // entry of {c}.
        const int low = __builtin_ctz(static_cast<unsigned>(set));
        const int rest = set & (set - 1);
        s.join[set] = rest == 0 ? member[low] : joinRank(index, s.join[rest], member[low]);
        s.meet[set] = rest == 0 ? member[low] : meetRank(index, s.meet[rest], member[low]);
    }
    return s;
}

bool splitsBelowAndAbove(const BlockIndex& index, const SplitBounds& s, Rank d) {
    const BlockTables t = tablesOf(index);
    // At set = 7 the first test has T empty, and asks whether the join of all four misses the top.
    for (int set = 0; set < 8; ++set) {
        const int other = 7 ^ set;
        // S = set and d, T = the others.
        if (s.meet[other] != s.bottom && !joinIsTop(t, s.join[set], d)) return true;
        // S = set, T = the others and d.
        if (s.join[set] != s.top && !meetIsBottom(t, s.meet[other], d)) return true;
    }
    return false;
}

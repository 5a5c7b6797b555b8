#include "fast_closure.h"

#include <algorithm>
#include <cstring>

namespace {

// Forgets the least members of pairs.
void clearPairMeets(FastClosure& c) {
    std::memset(c.pairMeet, 0, sizeof c.pairMeet);
    c.fed = 0;
}

// True when the member g, fed into pairMeet, is the join of members
// strictly below it. Every pair {x, y} that g relates has its least member
// m(x, y) at or below g; the join of those below g relates exactly the
// pairs joined by paths of such pairs (each m(x, y) relates only pairs
// whose own least member lies below it, so below g, too). So g is that
// join when each of its blocks is connected by the pairs whose least
// member is not g itself.
bool coveredByLowerPairs(const BlockTables& t, const Rank* pairMeet, Rank g) {
    const ElementMask* blocks = t.blockOf + static_cast<std::size_t>(g) * static_cast<std::size_t>(t.n);
    std::uint32_t done = 0;
    for (int e = 0; e < t.n; ++e) {
        if ((done >> e) & 1U) continue;
        const std::uint32_t block = blocks[e];
        done |= block;
        // Grows the part of the block reached from e along pairs whose
        // least member lies below g.
        std::uint32_t reached = 1U << e;
        std::uint32_t frontier = reached;
        while (frontier != 0) {
            const int x = __builtin_ctz(frontier);
            frontier &= frontier - 1;
            std::uint32_t others = block & ~reached;
            while (others != 0) {
                const int y = __builtin_ctz(others);
                others &= others - 1;
                const Rank m = x < y ? pairMeet[x * kEngineMaxN + y] : pairMeet[y * kEngineMaxN + x];
                if (m != g) {
                    reached |= 1U << y;
                    frontier |= 1U << y;
                }
            }
        }
        if (reached != block) return false;
    }
    return true;
}

}  // namespace

void prepareClosure(FastClosure& c, const EngineLattice& lattice) {
    const std::size_t ranks = static_cast<std::size_t>(lattice.listCount) + 1;
    c.bits.assign(static_cast<std::size_t>(lattice.listCount) / 64 + 1, 0);
    c.member.assign(ranks, 0);
    c.basis.assign(ranks, 0);
    c.covered.assign(ranks, 0);
    c.basisPairs.assign(ranks, 0);
    c.below.assign(kTrackedBasis, 0);
    c.count = 0;
    c.basisCount = 0;
    c.joinedMembers = 0;
    c.joinedBasis = 0;
    c.atoms = 0;
    c.floor = 0;
    clearPairMeets(c);
}

void resetClosure(FastClosure& c) {
    for (std::int32_t q = 0; q < c.count; ++q) c.bits[static_cast<std::size_t>(c.member[static_cast<std::size_t>(q)] >> 6)] = 0;
    c.count = 0;
    c.basisCount = 0;
    c.joinedMembers = 0;
    c.joinedBasis = 0;
    c.atoms = 0;
    c.floor = 0;
    clearPairMeets(c);
}

// The loop works on local copies of the closure's fields and the lattice's
// tables, written back at the end, so that they stay in registers.
ClosureOutcome closeFast(FastClosure& c, const EngineLattice& lattice, const AbandonRequest* request) {
    const BlockTables tables = tablesOf(lattice.blocks);
    const std::uint8_t* isAtom = lattice.isAtom.data();
    const std::int32_t atomTotal = lattice.atomTotal;
    std::uint64_t* bits = c.bits.data();
    Rank* member = c.member.data();
    Rank* basis = c.basis.data();
    std::uint8_t* covered = c.covered.data();
    PairSet* basisPairs = c.basisPairs.data();
    BasisSet* below = c.below.data();
    std::int32_t count = c.count;
    std::int32_t basisCount = c.basisCount;
    std::int32_t atoms = c.atoms;
    const auto addOne = [&](Rank r) {
        std::uint64_t& word = bits[r >> 6];
        const std::uint64_t bit = std::uint64_t{1} << (r & 63);
        if (word & bit) return false;
        word |= bit;
        member[count++] = r;
        atoms += isAtom[r];
        return true;
    };
    // Lowers the least members of the pairs that r relates; each new meet
    // joins the members and the basis and lowers in turn. The meets added
    // descend in height from r, each member raising at most one entry of
    // the stack per pair it relates, so the stack holds at most n - 1 times
    // the kEngineMaxN * (kEngineMaxN - 1) / 2 pairs, below 1024 entries.
    // When r is the join of members p and q (0 when r is not), the pairs
    // that p or q relates are skipped for r itself: their least members lie
    // below p or q, so below r, and meeting r into them changes nothing.
    const std::int32_t n = lattice.n;
    const auto blocksAt = [&](Rank r) { return tables.blockOf + static_cast<std::size_t>(r) * static_cast<std::size_t>(n); };
    Rank* pairMeet = c.pairMeet;
    Rank feedStack[1024];
    const auto feed = [&](Rank r, Rank p, Rank q) {
        const ElementMask* blocksP = blocksAt(p);
        const ElementMask* blocksQ = blocksAt(q);
        int depth = 0;
        feedStack[depth++] = r;
        while (depth > 0) {
            const Rank x = feedStack[--depth];
            const bool joined = x == r && p != 0;
            const ElementMask* blocks = blocksAt(x);
            for (int e = 0; e + 1 < n; ++e) {
                std::uint32_t later = blocks[e] & ~((2U << e) - 1U);  // x's block-mates of e above e
                if (joined) later &= ~(blocksP[e] | blocksQ[e]);
                while (later != 0) {
                    const int f = __builtin_ctz(later);
                    later &= later - 1;
                    Rank& least = pairMeet[e * kEngineMaxN + f];
                    const Rank lowered = least == 0 ? x : meetRank(tables, least, x);
                    if (lowered == least) continue;
                    least = lowered;
                    if (addOne(lowered)) {
                        basis[basisCount++] = lowered;
                        feedStack[depth++] = lowered;
                    }
                }
            }
        }
    };
    for (std::int32_t q = c.fed; q < count; ++q) feed(member[q], 0, 0);
    // The least member of the sublattice, the bottom when it holds it.
    if (c.floor != 0 && addOne(c.floor)) {
        basis[basisCount++] = c.floor;
        feed(c.floor, 0, 0);
    }
    // Adds the join of the members p and q.
    const auto add = [&](Rank p, Rank q) {
        const Rank r = joinRank(tables, p, q);
        if (addOne(r)) feed(r, p, q);
    };
    std::int32_t joinedMembers = c.joinedMembers;
    std::int32_t joinedBasis = c.joinedBasis;
    ClosureOutcome outcome = ClosureOutcome::proper;
    // A new basis member is joined with the members joined so far, a new
    // member with the basis joined so far: every pair (member, basis member)
    // once. Basis members go first: each is a least member of a pair, and
    // its joins carry it into the rest.
    for (;;) {
        if (atoms == atomTotal) {
            outcome = ClosureOutcome::everything;
            break;
        }
        if (request != nullptr && abandonAsked(*request)) {
            outcome = ClosureOutcome::abandoned;
            break;
        }
        if (joinedBasis < basisCount) {
            // A join of comparable partitions is the upper one, a member
            // already, so only incomparable pairs are joined.
            const std::int32_t k = joinedBasis++;
            const Rank g = basis[k];
            const PairSet gPairs = pairsOf(blocksAt(g), n);
            basisPairs[k] = gPairs;
            // The order between g and the basis members taken before it.
            if (k < kTrackedBasis) {
                BasisSet lower = 0;
                for (std::int32_t b = 0; b < k; ++b) {
                    const PairSet bPairs = basisPairs[b];
                    if ((bPairs & ~gPairs) == 0) {
                        lower |= BasisSet{1} << b;
                    } else if ((gPairs & ~bPairs) == 0) {
                        below[b] |= BasisSet{1} << k;
                    }
                }
                below[k] = lower;
            }
            covered[k] = coveredByLowerPairs(tables, pairMeet, g);
            if (covered[k] == 0) {
                const BasisSet lower = k < kTrackedBasis ? below[k] : 0;
                for (std::int32_t q = 0; q < joinedMembers; ++q) {
                    const Rank t = member[q];
                    const PairSet tPairs = pairsOf(blocksAt(t), n);
                    if ((gPairs & ~tPairs) == 0 || (tPairs & ~gPairs) == 0) continue;
                    // A basis member below g and not below t: skip.
                    bool witness = false;
                    for (BasisSet bits = lower; bits != 0 && !witness; bits &= bits - 1) {
                        witness = (basisPairs[__builtin_ctzll(bits)] & ~tPairs) != 0;
                    }
                    if (!witness) add(t, g);
                }
            }
        } else if (joinedMembers < count) {
            const Rank t = member[joinedMembers++];
            const PairSet tPairs = pairsOf(blocksAt(t), n);
            // The tracked basis members not below t, not covered, and not
            // above a tracked one that is not below t.
            const std::int32_t tracked = std::min(joinedBasis, kTrackedBasis);
            BasisSet notBelow = 0;
            for (std::int32_t b = 0; b < tracked; ++b) {
                if ((basisPairs[b] & ~tPairs) != 0) notBelow |= BasisSet{1} << b;
            }
            for (BasisSet bits = notBelow; bits != 0; bits &= bits - 1) {
                const int q = __builtin_ctzll(bits);
                if (covered[q] != 0 || (below[q] & notBelow) != 0 || (tPairs & ~basisPairs[q]) == 0) continue;
                add(t, basis[q]);
            }
            for (std::int32_t q = tracked; q < joinedBasis; ++q) {
                if (covered[q] == 0 && (basisPairs[q] & ~tPairs) != 0 && (tPairs & ~basisPairs[q]) != 0) add(t, basis[q]);
            }
        } else {
            break;
        }
    }
    c.count = count;
    c.fed = count;
    c.basisCount = basisCount;
    c.joinedMembers = joinedMembers;
    c.joinedBasis = joinedBasis;
    c.atoms = atoms;
    if (outcome == ClosureOutcome::proper && count == lattice.listCount) outcome = ClosureOutcome::everything;
    return outcome;
}

ClosureMark markClosure(const FastClosure& c) {
    ClosureMark mark;
    mark.count = c.count;
    mark.basisCount = c.basisCount;
    mark.atoms = c.atoms;
    mark.floor = c.floor;
    std::memcpy(mark.pairMeet, c.pairMeet, sizeof mark.pairMeet);
    return mark;
}

void truncateClosure(FastClosure& c, const ClosureMark& mark) {
    for (std::int32_t q = mark.count; q < c.count; ++q) {
        const Rank r = c.member[static_cast<std::size_t>(q)];
        c.bits[static_cast<std::size_t>(r >> 6)] &= ~(std::uint64_t{1} << (r & 63));
    }
    // The order among the base's basis members loses the later ones.
    const std::int32_t tracked = std::min(mark.basisCount, kTrackedBasis);
    const BasisSet kept = tracked == 64 ? ~BasisSet{0} : (BasisSet{1} << tracked) - 1;
    for (std::int32_t b = 0; b < tracked; ++b) c.below[static_cast<std::size_t>(b)] &= kept;
    // The base was closed: every join of its members with its basis done.
    c.count = mark.count;
    c.basisCount = mark.basisCount;
    c.joinedMembers = mark.count;
    c.joinedBasis = mark.basisCount;
    c.atoms = mark.atoms;
    c.floor = mark.floor;
    std::memcpy(c.pairMeet, mark.pairMeet, sizeof c.pairMeet);
    c.fed = mark.count;
}

std::int32_t sublatticeSize(FastClosure& c, const EngineLattice& lattice, const Rank* ranks, int count,
                            const AbandonRequest* request) {
    resetClosure(c);
    for (int q = 0; q < count; ++q) addMember(c, lattice, ranks[q]);
    const ClosureOutcome outcome = closeFast(c, lattice, request);
    if (outcome == ClosureOutcome::abandoned) return -1;
    if (outcome == ClosureOutcome::everything) return lattice.listCount;
    return c.count;
}

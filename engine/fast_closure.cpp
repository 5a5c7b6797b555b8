#include "fast_closure.h"

#include <cstring>

namespace {

// Forgets the least members of pairs.
void clearPairMeets(FastClosure& c) {
    std::memset(c.pairMeet, 0, sizeof c.pairMeet);
    c.fed = 0;
}

}  // namespace

void prepareClosure(FastClosure& c, const EngineLattice& lattice) {
    const std::size_t ranks = static_cast<std::size_t>(lattice.listCount) + 1;
    c.bits.assign(static_cast<std::size_t>(lattice.listCount) / 64 + 1, 0);
    c.member.assign(ranks, 0);
    c.basis.assign(ranks, 0);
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
    const std::int32_t n = lattice.n;
    Rank* pairMeet = c.pairMeet;
    Rank feedStack[1024];
    const auto feed = [&](Rank r) {
        int depth = 0;
        feedStack[depth++] = r;
        while (depth > 0) {
            const Rank x = feedStack[--depth];
            const ElementMask* blocks = tables.blockOf + static_cast<std::size_t>(x) * static_cast<std::size_t>(n);
            for (int e = 0; e + 1 < n; ++e) {
                std::uint32_t later = blocks[e] & ~((2U << e) - 1U);  // x's block-mates of e above e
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
    for (std::int32_t q = c.fed; q < count; ++q) feed(member[q]);
    // The least member of the sublattice, the bottom when it holds it.
    if (c.floor != 0 && addOne(c.floor)) {
        basis[basisCount++] = c.floor;
        feed(c.floor);
    }
    const auto add = [&](Rank r) {
        if (addOne(r)) feed(r);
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
            const Rank g = basis[joinedBasis++];
            for (std::int32_t q = 0; q < joinedMembers; ++q) add(joinRank(tables, member[q], g));
        } else if (joinedMembers < count) {
            const Rank t = member[joinedMembers++];
            for (std::int32_t q = 0; q < joinedBasis; ++q) add(joinRank(tables, t, basis[q]));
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

#include "fast_closure.h"

void prepareClosure(FastClosure& c, const EngineLattice& lattice) {
    c.bits.assign(static_cast<std::size_t>(lattice.listCount) / 64 + 1, 0);
    c.member.assign(static_cast<std::size_t>(lattice.listCount) + 1, 0);
    c.count = 0;
    c.combined = 0;
    c.atoms = 0;
}

void resetClosure(FastClosure& c) {
    for (std::int32_t q = 0; q < c.count; ++q) c.bits[static_cast<std::size_t>(c.member[static_cast<std::size_t>(q)] >> 6)] = 0;
    c.count = 0;
    c.combined = 0;
    c.atoms = 0;
}

// The loop works on local copies of the closure's fields and the lattice's
// tables, written back at the end, so that they stay in registers.
ClosureOutcome closeFast(FastClosure& c, const EngineLattice& lattice, const AbandonRequest* request) {
    const BlockTables tables = tablesOf(lattice.blocks);
    const std::uint8_t* isAtom = lattice.isAtom.data();
    const std::int32_t atomTotal = lattice.atomTotal;
    std::uint64_t* bits = c.bits.data();
    Rank* member = c.member.data();
    std::int32_t count = c.count;
    std::int32_t combined = c.combined;
    std::int32_t atoms = c.atoms;
    const auto add = [&](Rank r) {
        std::uint64_t& word = bits[r >> 6];
        const std::uint64_t bit = std::uint64_t{1} << (r & 63);
        if (word & bit) return;
        word |= bit;
        member[count++] = r;
        atoms += isAtom[r];
    };
    ClosureOutcome outcome = ClosureOutcome::proper;
    while (combined < count) {
        if (request != nullptr && abandonAsked(*request)) {
            outcome = ClosureOutcome::abandoned;
            break;
        }
        const Rank y = member[combined];
        for (std::int32_t q = 0; q < combined; ++q) {
            const Rank x = member[q];
            add(meetRank(tables, x, y));
            add(joinRank(tables, x, y));
        }
        ++combined;
        if (atoms == atomTotal) {
            outcome = ClosureOutcome::everything;
            break;
        }
    }
    c.count = count;
    c.combined = combined;
    c.atoms = atoms;
    if (outcome == ClosureOutcome::proper && count == lattice.listCount) outcome = ClosureOutcome::everything;
    return outcome;
}

void truncateClosure(FastClosure& c, std::int32_t keep, std::int32_t atomsAtKeep) {
    for (std::int32_t q = keep; q < c.count; ++q) {
        const Rank r = c.member[static_cast<std::size_t>(q)];
        c.bits[static_cast<std::size_t>(r >> 6)] &= ~(std::uint64_t{1} << (r & 63));
    }
    c.count = keep;
    c.combined = keep;
    c.atoms = atomsAtKeep;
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

/*
 * Closes a set of partition ranks under meet and join, working through a growing member list.
 * prepareFastClosure must fill the shared closureFacts before closeFast reads them; a closure is
 * then reset, given members and closed.
 */
#include "fastclosure.h"

#include "blocks.h"

ClosureFacts closureFacts;

void prepareFastClosure() {
    buildBlockIndex();
    ClosureFacts& f = closureFacts;
    f.listCount = partitionList.listCount;
    f.atomTotal = partitionList.n * (partitionList.n - 1) / 2;
    for (std::int32_t r = 1; r <= f.listCount; ++r) {
        f.isAtom[r] = heightOf(partitionList.word[r]) == 1 ? 1 : 0;
    }
}

void resetClosure(FastClosure& c) {
    // Clearing whole words is enough, as the set bits belong to listed members.
    for (std::int32_t q = 0; q < c.count; ++q) c.bits[c.member[q] >> 6] = 0;
    c.count = 0;
    c.combined = 0;
    c.atoms = 0;
}

ClosureOutcome closeFast(FastClosure& c, const AbandonRequest* request) {
    const std::int32_t atomTotal = closureFacts.atomTotal;
    // Members before combined are already paired with one another; new results join the end of the
    // list and get their turn later.
    while (c.combined < c.count) {
        if (request != nullptr && abandonAsked(*request)) {
            return ClosureOutcome::abandoned;
        }
        const std::int32_t y = c.member[c.combined];
        for (std::int32_t q = 0; q < c.combined; ++q) {
            const std::int32_t x = c.member[q];
            addMember(c, meetRank(x, y));
            addMember(c, joinRank(x, y));
        }
        ++c.combined;
        if (c.atoms == atomTotal) return ClosureOutcome::everything;
    }
    return c.count == closureFacts.listCount ? ClosureOutcome::everything : ClosureOutcome::proper;
}

// The first keep members must have been closed already, since combined = keep marks all their
// pairs as done.
void truncateClosure(FastClosure& c, std::int32_t keep, std::int32_t atomsAtKeep) {
    for (std::int32_t q = keep; q < c.count; ++q) {
        const std::int32_t r = c.member[q];
        c.bits[r >> 6] &= ~(std::uint64_t{1} << (r & 63));
    }
    c.count = keep;
    c.combined = keep;
    c.atoms = atomsAtKeep;
}

std::int32_t sublatticeSize(FastClosure& c, const std::int32_t* ranks, int count) {
    resetClosure(c);
    for (int q = 0; q < count; ++q) addMember(c, ranks[q]);
    // closeFast may stop as soon as it holds every atom, with the list still incomplete, so
    // c.count would be too small here.
    if (closeFast(c) == ClosureOutcome::everything) return closureFacts.listCount;
    return c.count;
}

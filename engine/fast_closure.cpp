#include "fast_closure.h"

#include <algorithm>
#include <cstring>

namespace {

// Empties every waiting queue.
void clearWaiting(FastClosure& c) {
    for (std::int32_t h = 0; h < c.heights; ++h) c.head[h] = c.tail[h] = c.start[h];
}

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
    c.done.assign(ranks, 0);
    c.doneBits.assign(static_cast<std::size_t>(lattice.listCount) / 64 + 1, 0);
    c.waiting.assign(ranks, 0);
    c.heights = lattice.n;
    // Each height's queue has room for its whole layer: a rank waits at most
    // once between two resets or truncations.
    std::int32_t layerSize[kEngineMaxN] = {};
    for (Rank r = 1; r <= lattice.listCount; ++r) ++layerSize[lattice.height[static_cast<std::size_t>(r)]];
    c.start[0] = 0;
    for (std::int32_t h = 0; h < lattice.n; ++h) c.start[h + 1] = c.start[h] + layerSize[h];
    clearWaiting(c);
    c.count = 0;
    c.combined = 0;
    c.oldest = 0;
    c.atoms = 0;
    clearPairMeets(c);
}

void resetClosure(FastClosure& c) {
    for (std::int32_t q = 0; q < c.count; ++q) c.bits[static_cast<std::size_t>(c.member[static_cast<std::size_t>(q)] >> 6)] = 0;
    for (std::int32_t q = 0; q < c.combined; ++q) c.doneBits[static_cast<std::size_t>(c.done[static_cast<std::size_t>(q)] >> 6)] = 0;
    clearWaiting(c);
    c.oldest = 0;
    c.count = 0;
    c.combined = 0;
    c.atoms = 0;
    clearPairMeets(c);
}

// The loop works on local copies of the closure's fields and the lattice's
// tables, written back at the end, so that they stay in registers.
void prepareCompletingPairs(CompletingPairs& pairs, const EngineLattice& lattice) {
    pairs.inSome.assign(static_cast<std::size_t>(lattice.listCount) / 64 + 1, 0);
    pairs.byMember.clear();
}

void clearCompletingPairs(CompletingPairs& pairs) {
    for (const auto& [x, y] : pairs.byMember) pairs.inSome[static_cast<std::size_t>(x >> 6)] = 0;
    pairs.byMember.clear();
}

void addCompletingPair(CompletingPairs& pairs, Rank x, Rank y) {
    for (const auto& e : {std::pair<Rank, Rank>{x, y}, std::pair<Rank, Rank>{y, x}}) {
        pairs.byMember.insert(std::upper_bound(pairs.byMember.begin(), pairs.byMember.end(), e), e);
        pairs.inSome[static_cast<std::size_t>(e.first >> 6)] |= std::uint64_t{1} << (e.first & 63);
    }
}

void buildGeneratingLibrary(GeneratingLibrary& library, const EngineLattice& lattice, const std::vector<Rank>& sets) {
    library.start.assign(static_cast<std::size_t>(lattice.listCount) + 2, 0);
    for (const Rank r : sets) ++library.start[static_cast<std::size_t>(r) + 1];
    for (std::size_t r = 1; r < library.start.size(); ++r) library.start[r] += library.start[r - 1];
    library.others.assign(3 * sets.size(), 0);
    std::vector<std::uint32_t> next(library.start.begin(), library.start.end() - 1);
    for (std::size_t q = 0; q + 4 <= sets.size(); q += 4) {
        for (std::size_t m = 0; m < 4; ++m) {
            const std::uint32_t e = next[static_cast<std::size_t>(sets[q + m])]++;
            std::size_t o = 0;
            for (std::size_t x = 0; x < 4; ++x) {
                if (x != m) library.others[3 * static_cast<std::size_t>(e) + o++] = sets[q + x];
            }
        }
    }
}

ClosureOutcome closeFast(FastClosure& c, const EngineLattice& lattice, const AbandonRequest* request,
                         const ClosureStops* stops) {
    const BlockTables tables = tablesOf(lattice.blocks);
    const std::uint8_t* isAtom = lattice.isAtom.data();
    const std::int32_t atomTotal = lattice.atomTotal;
    const std::uint8_t* height = lattice.height.data();
    const std::int32_t heights = c.heights;
    std::uint64_t* bits = c.bits.data();
    Rank* member = c.member.data();
    Rank* done = c.done.data();
    Rank* waiting = c.waiting.data();
    std::int32_t* head = c.head;
    std::int32_t* tail = c.tail;
    std::int32_t count = c.count;
    std::int32_t combined = c.combined;
    std::int32_t atoms = c.atoms;
    // With stops: true once the members hold both of one pair or all four
    // of one set of the library.
    bool stopHeld = false;
    const CompletingPairs* pairs = stops != nullptr ? stops->pairs : nullptr;
    const GeneratingLibrary* library = stops != nullptr && stops->library != nullptr && !stops->library->start.empty()
                                           ? stops->library
                                           : nullptr;
    const auto has = [&](Rank r) { return ((bits[r >> 6] >> (r & 63)) & 1U) != 0; };
    const auto completesAStop = [&](Rank r) {
        if (pairs != nullptr && ((pairs->inSome[static_cast<std::size_t>(r >> 6)] >> (r & 63)) & 1U) != 0) {
            auto e = std::lower_bound(pairs->byMember.begin(), pairs->byMember.end(), std::pair<Rank, Rank>{r, 0});
            for (; e != pairs->byMember.end() && e->first == r; ++e) {
                if (has(e->second)) return true;
            }
        }
        if (library != nullptr) {
            const Rank* o = library->others.data();
            for (std::uint32_t e = library->start[static_cast<std::size_t>(r)]; e < library->start[static_cast<std::size_t>(r) + 1]; ++e) {
                if (has(o[3 * e]) && has(o[3 * e + 1]) && has(o[3 * e + 2])) return true;
            }
        }
        return false;
    };
    // Only the members not yet combined are looked up. Those combined
    // before the call are, in a count, the closed base [a, b, c]: a proper
    // sublattice, which holds no stop (it would be all of Eq(n)). Were a
    // caller's combined members to hold one after all, the closure would
    // only stop later, with the same outcome. (The library's sets all hold
    // a, whose list of sets is the whole library.)
    if (stops != nullptr) {
        for (std::int32_t q = combined; q < count && !stopHeld; ++q) stopHeld = completesAStop(member[q]);
    }
    const auto addOne = [&](Rank r) {
        std::uint64_t& word = bits[r >> 6];
        const std::uint64_t bit = std::uint64_t{1} << (r & 63);
        if (word & bit) return false;
        word |= bit;
        member[count++] = r;
        atoms += isAtom[r];
        waiting[tail[height[r]]++] = r;
        if (stops != nullptr && completesAStop(r)) stopHeld = true;
        return true;
    };
    // Lowers the least members of the pairs that r relates, adding each new
    // meet as a member and lowering by it in turn. The meets added descend
    // in height from r, each member raising at most one entry of the stack
    // per pair it relates, so the stack holds at most n - 1 times the
    // kEngineMaxN * (kEngineMaxN - 1) / 2 pairs below 1024 entries.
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
                    if (addOne(lowered)) feedStack[depth++] = lowered;
                }
            }
        }
    };
    for (std::int32_t q = c.fed; q < count; ++q) feed(member[q]);
    const auto add = [&](Rank r) {
        if (addOne(r)) feed(r);
    };
    std::uint64_t* doneBits = c.doneBits.data();
    const auto isDone = [&](Rank r) { return (doneBits[r >> 6] >> (r & 63)) & 1U; };
    std::int32_t oldest = c.oldest;
    ClosureOutcome outcome = ClosureOutcome::proper;
    // Turns alternate between the lowest member waiting and the oldest.
    // Lowest first alone reaches the atoms of most generating sets soonest,
    // but it starves the joins: for one generating set of height 4 of
    // n = 12 it ran for minutes where the order of adding needs seconds.
    // Every other turn for the oldest keeps the joins coming. A member
    // taken by one turn stays in the other's queue and is skipped there
    // (doneBits). A new member may be lower than the one being combined (a
    // meet), so the lowest is looked for from height 0 again each time.
    bool lowestTurn = true;
    for (;;) {
        Rank y = 0;
        if (lowestTurn) {
            std::int32_t h = 0;
            while (h < heights && (head[h] == tail[h] || isDone(waiting[head[h]]))) {
                if (head[h] == tail[h]) {
                    ++h;
                } else {
                    ++head[h];
                }
            }
            if (h == heights) break;
            y = waiting[head[h]++];
        } else {
            while (oldest < count && isDone(member[oldest])) ++oldest;
            if (oldest == count) break;
            y = member[oldest++];
        }
        lowestTurn = !lowestTurn;
        if (request != nullptr && abandonAsked(*request)) {
            outcome = ClosureOutcome::abandoned;
            break;
        }
        doneBits[y >> 6] |= std::uint64_t{1} << (y & 63);
        for (std::int32_t q = 0; q < combined; ++q) {
            const Rank x = done[q];
            add(meetRank(tables, x, y));
            add(joinRank(tables, x, y));
        }
        done[combined++] = y;
        if (atoms == atomTotal || stopHeld) {
            outcome = ClosureOutcome::everything;
            break;
        }
    }
    c.count = count;
    c.fed = count;
    c.combined = combined;
    c.oldest = oldest;
    c.atoms = atoms;
    if (outcome == ClosureOutcome::proper && (count == lattice.listCount || stopHeld)) outcome = ClosureOutcome::everything;
    return outcome;
}

ClosureMark markClosure(const FastClosure& c) {
    ClosureMark mark;
    mark.count = c.count;
    mark.atoms = c.atoms;
    std::memcpy(mark.pairMeet, c.pairMeet, sizeof mark.pairMeet);
    return mark;
}

void truncateClosure(FastClosure& c, const ClosureMark& mark) {
    const std::int32_t keep = mark.count;
    for (std::int32_t q = keep; q < c.count; ++q) {
        const Rank r = c.member[static_cast<std::size_t>(q)];
        c.bits[static_cast<std::size_t>(r >> 6)] &= ~(std::uint64_t{1} << (r & 63));
    }
    // The base was closed, so the members combined first were exactly the
    // base's keep members (in the order of combining): done[0..keep) is the
    // base again, and nothing waits.
    for (std::int32_t q = keep; q < c.combined; ++q) {
        const Rank r = c.done[static_cast<std::size_t>(q)];
        c.doneBits[static_cast<std::size_t>(r >> 6)] &= ~(std::uint64_t{1} << (r & 63));
    }
    clearWaiting(c);
    c.oldest = keep;
    c.count = keep;
    c.combined = keep;
    c.atoms = mark.atoms;
    std::memcpy(c.pairMeet, mark.pairMeet, sizeof c.pairMeet);
    c.fed = keep;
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

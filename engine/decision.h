// The decision of one task: its candidates in order, up to the first
// generating one, most of them rejected by a shortcut without a closure of
// their own. Each shortcut is a named predicate below, with the reason it
// only rejects candidates that do not generate, or that are copies of
// candidates tried before (the search reaches a candidate only when every
// earlier one failed, so a copy of an earlier one fails too).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "counting.h"
#include "decided_by.h"
#include "endomorphism.h"
#include "engine.h"
#include "search_point.h"
#include "fast_closure.h"
#include "layer_view.h"
#include "orbits.h"
#include "pair_orbits.h"
#include "proper_library.h"
#include "shortcuts.h"
#include "symmetry.h"
#include "tasks.h"

// The state of one search that its workers share: created by runSearchEngine
// for each run and passed to the procedures that read it.
struct SearchContext {
    const LayerView* view;                 // the run's own, or a caller's prepared one
    std::atomic<std::int64_t> firstFound;  // the cancel line: pointKey of the earliest task that found a set; -1 ends every task
    const std::atomic<bool>* stop;         // the request's stop flag; may be nullptr
    bool counting = false;                 // count every orbit of generating sets (counting.h)
    ExtraRule extraRule = nullptr;         // the request's; nullptr but in tests
    const void* extraRuleContext = nullptr;
};

struct TaskResult {
    bool found;
    bool abandoned;             // stopped part way; the counts are not the task's
    WideCount rejects;          // rejected before the generating candidate, or all; counting: every candidate decided
    std::int32_t position[4];
    WideCount closures;
    DecidedBy by;               // the rejects by the rule that rejected each
};

// Scratch of one worker, kept from task to task.
struct Worker {
    FastClosure closure;
    std::vector<std::uint32_t> covered;      // position -> stamp of the sublattice that covers it
    std::uint32_t stamp;
    PairOrbits thirdOrbits;                  // the layer's orbits under gens, as far as asked
    Generators gens;                         // the permutations fixing a and b
    Generators fourthGens;                   // the permutations fixing a, b and c
    Generators fourGens;                     // scratch of fixedByPermutation (gens must outlive the pair)
    std::vector<std::uint32_t> orbitSeen;    // position -> stamp of the last orbit walk that reached it
    std::vector<LayerPosition> orbitQueue;
    std::uint32_t orbitStamp;
    // Recent proper sublattices [a, b, c, d] of the current (a, b), as
    // bitmaps of layer positions (see liesInRememberedSublattice).
    static constexpr int kCached = 64;
    static constexpr std::int32_t kCachedMinimum = 32;  // smaller ones are cheap to recompute
    std::vector<std::uint64_t> cached[kCached];
    int cachedCount;
    int cachedNext;
    std::int32_t cachedFor[2];  // the (i, j) the cached sublattices contain
    std::int32_t orbitsFor[2];  // the (i, j) of gens and thirdOrbits
    bool thirdSymmetric;
    // Counting mode: the orbits the current task counted, in candidate
    // order, and the scratch of the least-image test.
    std::vector<CountedOrbit> counted;
    OrbitScratch orbitScratch;
    // Counting mode: the proper sublattices found by this worker's closures
    // for the current first member (proper_library.h); sized on first use.
    ProperLibrary proper;
};

// Sizes the scratch of w for the layer and the lattice of view and empties it.
void prepareWorker(Worker& w, const LayerView& view);

// The workers' scratch of a caller that searches one layer in many short
// ranges (a process's work units), kept from one search to the next: a
// unit that goes on in the pair where the last one stopped finds that
// pair's caches (the orbits of the third member, the remembered proper
// sublattices) still there, and no unit pays for sizing the scratch. The
// caches hold facts of the layer, true whatever range comes next. The
// workers serve the layer named by lattice, h, L and R; an entry is
// nullptr until a thread prepares it.
struct KeptWorkers {
    std::vector<std::unique_ptr<Worker>> workers;
    const EngineLattice* lattice = nullptr;
    std::int32_t h = 0;
    LayerPosition L = 0;
    LayerPosition R = 0;
};

// Makes kept serve a search of view (the layer of height h) on threads
// threads: drops its workers when they served another layer, and gives it
// at least threads entries. Writes kept.
void keepWorkersFor(KeptWorkers& kept, const LayerView& view, std::int32_t h, int threads);

// Decides the candidates of task in order, up to the first generating one
// (counting: all of them, listing the orbits counted in w.counted).
// Reads the context; writes only w. Gives up part way (abandoned) once an
// earlier task has found a generating set or the stop flag is set.
TaskResult runTask(const SearchContext& context, const Task& task, Worker& w, std::int64_t taskIndex);

// ---- The shortcuts ------------------------------------------------------------
//
// In each, i < j < k < l are the positions of the candidate's members
// a, b, c, d in the layer.

// A member at position q (in place of j, k or l) whose type has its
// representative before p(i). Mapping that member onto its representative
// gives a 4-set with the same verdict that is tried in the form whose first
// member is the earliest representative of its members' types (orderLayer),
// a candidate with a first member before p(i), tried before.
inline bool repeatsEarlierType(const LayerView& view, std::int32_t q, std::int32_t i) {
    return view.typeRep[q] < i;
}

// A member at position q that a permutation fixing the earlier members maps
// to an earlier position (orbitMin: the least position of each orbit of the
// layer under the permutations fixing them). The image of the candidate
// keeps the earlier members, puts a smaller position in q's place and has
// the same verdict, so a lexicographically smaller candidate with that
// verdict was tried before.
inline bool mapsToEarlierPosition(const LayerPosition* orbitMin, LayerPosition q) { return orbitMin[q] != q; }

// The same for the third member c at position k, under the permutations
// fixing a and b (w.gens, not the identity alone), with the orbits walked as
// far as the pair's questions need (pair_orbits.h): the answer of
// mapsToEarlierPosition on the full orbits. Writes w.thirdOrbits.
inline bool thirdMapsToEarlierPosition(const LayerView& view, Worker& w, LayerPosition k) {
    return pairOrbitHasEarlierPosition(w.thirdOrbits, view.lattice->blocks, w.gens, view.ranks.data(),
                                       view.rankPosition.data(), k);
}

// The same for the fourth member d at position l, under the permutations
// fixing a, b and c (w.fourthGens, not the identity alone): a walk along
// l's orbit that stops at the first earlier position. Only the fourth
// members that no cheaper shortcut rejects ask, so the orbits of the rest of
// the layer are never formed. Writes the walk's scratch in w.
inline bool fourthMapsToEarlierPosition(const LayerView& view, Worker& w, LayerPosition l) {
    if (++w.orbitStamp == 0) {  // the stamps wrapped around: forget every walk
        std::fill(w.orbitSeen.begin(), w.orbitSeen.end(), 0);
        w.orbitStamp = 1;
    }
    return orbitHasEarlierPosition(view.lattice->blocks, w.fourthGens, view.ranks.data(), view.rankPosition.data(), l,
                                   w.orbitSeen.data(), w.orbitStamp, w.orbitQueue.data());
}

// d in [a, b, c]: then [a, b, c, d] = [a, b, c], which is not everything (or
// the first fourth member would have been reported with it).
inline bool inClosureOfThree(const FastClosure& closureOfThree, std::int32_t d) {
    return hasRank(closureOfThree, d);
}

// d in a proper sublattice [a, b, c, d'] found for an earlier d' of the same
// a, b, c (the positions it covers carry the stamp of a, b, c): then
// [a, b, c, d] lies inside it.
inline bool coveredByEarlierSublattice(const Worker& w, std::int32_t l, std::uint32_t stamp) {
    return w.covered[l] == stamp;
}

// c and d both in a proper sublattice [a, b, c', d'] found earlier for the
// same a and b (the worker remembers the last few large ones): then
// [a, b, c, d] lies inside it.
inline bool liesInRememberedSublattice(const Worker& w, std::int32_t k, std::int32_t l) {
    for (int q = 0; q < w.cachedCount; ++q) {
        const std::uint64_t* bits = w.cached[q].data();
        if (((bits[k >> 6] >> (k & 63)) & (bits[l >> 6] >> (l & 63)) & 1U) != 0) return true;
    }
    return false;
}

// The four share an anchored pair (anchoredOfThree: the pairs a, b and c
// share): [a, b, c, d] stays in that pair's proper sublattice (shortcuts.h).
inline bool sharesAnchoredPair(PairMask anchoredOfThree, PairMask anchoredOfD) {
    return !isEmpty(anchoredOfThree & anchoredOfD);
}

// a and b (or a, b and c) move too few elements for the members still to
// come to make up: every candidate of the pair (or of the triple) shares an
// anchored pair (shortcuts.h), so the pair's (or the triple's) candidates are
// rejected together, before any closure or symmetry of their own.
inline bool pairMovesTooFew(ElementMask movedA, ElementMask movedB, ElementMask full, std::int32_t h) {
    return movesTooFewForTwoMore(movedA, movedB, full, h);
}
inline bool tripleMovesTooFew(ElementMask movedA, ElementMask movedB, ElementMask movedC, ElementMask full,
                              std::int32_t h) {
    return movesTooFewForOneMore(movedA, movedB, movedC, full, h);
}

// The four split into S below a partition P other than the top and T above
// a partition Q other than the bottom: they lie in the proper sublattice of
// the ideal below P and the filter above Q (shortcuts.h). With S or T empty
// this is a ^ b ^ c ^ d above the bottom, or a v b v c v d below the top.
inline bool splitsIntoIdealAndFilter(const BlockIndex& index, const SplitBounds& boundsOfThree, Rank d) {
    return splitsBelowAndAbove(index, boundsOfThree, d);
}

// A permutation other than the identity fixes all four members: it fixes
// every partition of [a, b, c, d], but not every partition of Eq(n): when it
// maps x to y != x, the atom joining x to a third element w != y goes to an
// atom holding y, another one. So they do not generate. Writes gens.
inline bool fixedByPermutation(const BlockIndex& index, const Rank* four, Generators& gens) {
    stabiliserGenerators(index, four, 4, gens);
    return gens.count > 0;
}

// The four share an anchored set: [a, b, c, d] stays in that set's proper
// sublattice (shortcuts.h).
inline bool sharesAnchoredSet(const BlockIndex& index, const Rank* four) { return shareAnchoredSet(index, four); }

// A map of the base set, neither the identity nor constant, that maps every
// block of each of the four into a block of the same partition: the four lie
// in the proper sublattice of the partitions compatible with it
// (endomorphism.h). The search is bounded; one that reaches its budget
// proves nothing, and the closure decides.
inline constexpr std::int32_t kMapSearchBudget = 4096;
inline bool compatibleMapExists(const BlockIndex& index, const Rank* four) {
    return findCompatibleMap(index, four, 4, kMapSearchBudget) == MapSearch::found;
}

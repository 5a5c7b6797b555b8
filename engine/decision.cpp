#include "decision.h"

#include <algorithm>

namespace {

// Remembers the layer positions of the members of the closure as one proper
// sublattice of the current (a, b).
void cacheSublattice(Worker& w, const LayerView& view, const FastClosure& c) {
    std::vector<std::uint64_t>& bits = w.cached[w.cachedNext];
    std::fill(bits.begin(), bits.end(), 0);
    for (std::int32_t q = 0; q < c.count; ++q) {
        const std::int32_t pos = view.rankPosition[c.member[q]];
        if (pos != 0) bits[static_cast<std::size_t>(pos >> 6)] |= std::uint64_t{1} << (pos & 63);
    }
    w.cachedNext = (w.cachedNext + 1) % Worker::kCached;
    if (w.cachedCount < Worker::kCached) ++w.cachedCount;
}

// The result of a task that found the generating set (i, j, k, l).
TaskResult foundAt(TaskResult result, std::int32_t i, std::int32_t j, std::int32_t k, std::int32_t l) {
    result.found = true;
    result.position[0] = i;
    result.position[1] = j;
    result.position[2] = k;
    result.position[3] = l;
    return result;
}

// Counting mode: true when the candidate (i, j, k, l) is the least image of
// its orbit (orbits.h), the only candidates a count counts. Writes w's
// scratch.
//
// Which shortcuts stay sound when counting. The search may reject a
// candidate for being a copy of an earlier one (its verdict is known), but a
// count must see every orbit once: it may reject a generating candidate only
// when it is not the least of its orbit. The symmetry rules do only that:
// repeatsEarlierType finds an image whose first position is below i;
// mapsToEarlierPosition and fourthMapsToEarlierPosition, an image keeping the
// earlier members and putting a smaller position in place of one later
// member, so that the sorted image has more positions below it than the
// candidate has and is lexicographically smaller; the count-only pairs of
// tasks.h rest on the same two rules for the second member. They do not
// catch every copy, so each generating candidate that passes them is still
// tested in full here. Every other shortcut rejects only candidates that do
// not generate (a proper sublattice holds them, or a permutation fixes them),
// which is as sound for counting as for the search.
//
// A count may also skip a candidate that is not the least of its orbit
// without closing it, whether it generates or not: it would not be counted
// either way. Here the test comes before the closure, where it saves the
// closures of the generating copies, the costliest ones. (The search's
// answer, the first generating candidate, is the least of its orbit too,
// but the search meets few candidates and leaves its walk as it is.)
bool leastOfItsOrbit(const LayerView& view, Worker& w, std::int32_t i, std::int32_t j, std::int32_t k, std::int32_t l) {
    const LayerPosition s[4] = {i, j, k, l};
    return isLeastOfOrbit(view, w.orbitScratch, s, 4);
}

// Counting mode: true when the first members (i, j), or (i, j, k), are the
// least image of their orbit as a set. A candidate that begins with a set
// that is not is not the least of its orbit either (orbits.h, the proof
// below isLeastOfOrbit), so a count rejects all of its candidates at once:
// most candidates of a layer are copies, and without this their fourth
// members were walked one by one to find so. Writes w's scratch.
bool prefixLeastOfItsOrbit(const LayerView& view, Worker& w, std::int32_t i, std::int32_t j, std::int32_t k) {
    const LayerPosition s[3] = {i, j, k};
    return isLeastOfOrbit(view, w.orbitScratch, s, k == 0 ? 2 : 3);
}

// Counts the generating candidate (i, j, k, l), known to be the least of
// its orbit, with its set stabiliser. Writes w.
void countOrbit(const LayerView& view, Worker& w, std::int32_t i, std::int32_t j, std::int32_t k, std::int32_t l) {
    const Rank four[4] = {view.ranks[i], view.ranks[j], view.ranks[k], view.ranks[l]};
    w.counted.push_back(CountedOrbit{{i, j, k, l}, setStabiliserOrder(view.lattice->blocks, four)});
}

// The result of a task given up part way.
TaskResult abandonedAt(TaskResult result) {
    result.abandoned = true;
    return result;
}

}  // namespace

void prepareWorker(Worker& w, const LayerView& view) {
    const std::size_t positions = static_cast<std::size_t>(view.L) + 1;
    prepareClosure(w.closure, *view.lattice);
    w.covered.assign(positions, 0);
    w.stamp = 0;
    preparePairOrbits(w.thirdOrbits, view.L);
    w.gens = Generators{};
    w.fourGens = Generators{};
    w.fourthGens = Generators{};
    w.orbitSeen.assign(positions, 0);
    w.orbitQueue.assign(positions, 0);
    w.orbitStamp = 0;
    for (auto& bits : w.cached) bits.assign(static_cast<std::size_t>(view.L / 64 + 1), 0);
    w.cachedCount = 0;
    w.cachedNext = 0;
    w.cachedFor[0] = w.cachedFor[1] = 0;
    w.orbitsFor[0] = w.orbitsFor[1] = 0;
    w.thirdSymmetric = false;
    w.counted.clear();
    prepareOrbitScratch(w.orbitScratch, view.L);
    w.proper = ProperLibrary{};
}

void keepWorkersFor(KeptWorkers& kept, const LayerView& view, std::int32_t h, int threads) {
    if (kept.lattice != view.lattice || kept.h != h || kept.L != view.L || kept.R != view.R) {
        kept.workers.clear();
        kept.lattice = view.lattice;
        kept.h = h;
        kept.L = view.L;
        kept.R = view.R;
    }
    if (kept.workers.size() < static_cast<std::size_t>(threads)) kept.workers.resize(static_cast<std::size_t>(threads));
}

namespace {

// What a task knows of (a, b, c) while it walks the fourth members.
struct TripleFrame {
    const LayerView* view;
    const FastClosure* closureOfThree;  // [a, b, c], a proper sublattice
    std::int32_t i;                     // the position of a
    PairMask anchoredOfThree;           // the anchored pairs a, b and c share
    SplitBounds bounds;                 // of a, b and c (splitsIntoIdealAndFilter)
    bool fourthSymmetric;               // a permutation other than the identity fixes a, b and c
};

// The first rule that rejects the candidate (a, b, c, d), d at position l,
// by looking at the candidate alone; kDecisionRules when none does. The
// order is the one of the rules' table in the README: the cheap tests that
// read a bit or a mask first, then those that search (symmetry, anchored
// sets, compatible maps). Because no rule here depends on what the worker
// did before, how many candidates each of them decides is the same however
// the work is shared out (threads, processes, resumed runs). four holds a,
// b and c; its last entry becomes d. Writes four[3] and the orbit and
// generator scratch of w.
[[gnu::always_inline]] inline DecisionRule candidateRule(const TripleFrame& f, Worker& w, LayerPosition l, Rank* four) {
    const LayerView& view = *f.view;
    const BlockIndex& index = view.lattice->blocks;
    const Rank d = view.ranks[l];
    if (repeatsEarlierType(view, l, f.i)) return ruleOrbit;
    if (inClosureOfThree(*f.closureOfThree, d)) return ruleClosureOfThree;
    if (sharesAnchoredPair(f.anchoredOfThree, view.anchored[l])) return ruleAnchoredPair;
    if (splitsIntoIdealAndFilter(index, f.bounds, d)) return ruleSplit;
    if (f.fourthSymmetric && fourthMapsToEarlierPosition(view, w, l)) return ruleOrbit;
    four[3] = d;
    // Without a permutation fixing a, b and c none fixes all four.
    if (f.fourthSymmetric && fixedByPermutation(index, four, w.fourGens)) return ruleFixed;
    if (sharesAnchoredSet(index, four)) return ruleAnchoredSet;
    if (compatibleMapExists(index, four)) return ruleCompatibleMap;
    return kDecisionRules;
}

// The rule that rejects the candidate by a proper sublattice this worker
// closed before for the same first members, or kDecisionRules. Unlike the
// rules of candidateRule this depends on the tasks the worker happened to
// take, so only the sum of `remembered` and `closure` is the same in every
// run. (Tried earlier, before the rules that search, they would save
// little: at n = 10, h = 5 the compatible maps reject all but one of the
// candidates they would.) A test's wrong shortcut (the context's
// extraRule) comes last and counts as remembered.
[[gnu::always_inline]] inline DecisionRule rememberedRule(const SearchContext& context, const Worker& w, LayerPosition k,
                                                          LayerPosition l, std::uint32_t stamp, const Rank* four) {
    if (coveredByEarlierSublattice(w, l, stamp) || liesInRememberedSublattice(w, k, l)) return ruleRemembered;
    if (context.extraRule != nullptr && context.extraRule(context.extraRuleContext, four)) return ruleRemembered;
    return kDecisionRules;
}

// ---- The steps a count adds (counting.h) -------------------------------------
//
// A count walks the same candidates as the search but does not stop at a
// generating one: it counts each orbit of generating sets once, at its
// least image, with its stabiliser. Each step below does nothing in a
// search.

// Counting: the candidates that begin with (i, j), or (i, j, k) when k > 0,
// all rejected at once, as that beginning is not the least of its orbit.
bool countSkipsPrefix(const SearchContext& context, const LayerView& view, Worker& w, std::int32_t i, std::int32_t j,
                      std::int32_t k) {
    return context.counting && !prefixLeastOfItsOrbit(view, w, i, j, k);
}

// Counting: the rule that rejects the candidate (i, j, k, l), which passed
// every rule of the search, without a closure: not the least of its orbit,
// or inside an image of a proper sublattice closed before for this first
// member (proper_library.h; asked only of the candidates that would
// otherwise be closed, and kept to the count, which must close every proper
// candidate that the rules leave, where a search stops at its first YES).
[[gnu::always_inline]] inline DecisionRule countRule(const SearchContext& context, const LayerView& view, Worker& w, std::int32_t i, std::int32_t j,
                       std::int32_t k, std::int32_t l) {
    if (!context.counting) return kDecisionRules;
    if (!leastOfItsOrbit(view, w, i, j, k, l)) return ruleOrbit;
    if (w.proper.words == 0) prepareProperLibrary(w.proper, view);
    properLibraryFor(w.proper, view, i);
    if (properLibraryHolds(w.proper, view, j, k, l)) return ruleRemembered;
    return kDecisionRules;
}

// Counting, when [a, b, c] is everything: every fourth member completes a
// generating set; only the symmetry rules and the least-image test tell
// which ones to count. Adds every fourth member to result.
void countEveryFourth(const LayerView& view, Worker& w, TaskResult& result, std::int32_t i, std::int32_t j,
                      std::int32_t k, const Rank* pair) {
    stabiliserGenerators(view.lattice->blocks, pair, 3, w.fourthGens);
    const bool fourthSymmetric = w.fourthGens.count > 0;
    for (std::int32_t l = k + 1; l <= view.L; ++l) {
        ++result.rejects;
        if (repeatsEarlierType(view, l, i) || (fourthSymmetric && fourthMapsToEarlierPosition(view, w, l)) ||
            !leastOfItsOrbit(view, w, i, j, k, l)) {
            ++result.by.count[ruleOrbit];
            continue;
        }
        countOrbit(view, w, i, j, k, l);
    }
}

// Counting: a proper sublattice closed for this first member goes into the
// library of countRule.
void countRemembers(const SearchContext& context, const LayerView& view, Worker& w, const FastClosure& c) {
    if (context.counting) addProperSublattice(w.proper, view, c.member.data(), c.count);
}

}  // namespace

// The rules are tried cheapest first (candidateRule, then rememberedRule);
// the candidates that pass them all are closed, on top of the closure of a,
// b and c.
TaskResult runTask(const SearchContext& context, const Task& task, Worker& w, std::int64_t taskIndex) {
    TaskResult result{false, false, 0, {0, 0, 0, 0}, 0, DecidedBy{}};
    // Once an earlier task has found a generating set, this one's result is
    // never committed, and after a stop no result is; a long closure then
    // ends early.
    const AbandonRequest abandon{&context.firstFound, taskIndex, context.stop};
    if (task.countOnly) {
        // Pairs whose second member symmetry or type rules out.
        result.rejects = task.candidates;
        result.by.count[ruleOrbit] = task.candidates;
        return result;
    }
    const LayerView& view = *context.view;
    const EngineLattice& lattice = *view.lattice;
    const BlockIndex& index = lattice.blocks;
    const std::int32_t L = view.L;
    const std::int32_t i = task.from.i;
    const std::int32_t j = task.from.j;
    const std::int32_t a = view.ranks[i];
    const std::int32_t b = view.ranks[j];
    FastClosure& c = w.closure;
    const ElementMask full = index.fullMask;
    const std::int32_t h = lattice.height[static_cast<std::size_t>(a)];
    const ElementMask movedA = movedElements(index, a);
    const ElementMask movedB = movedElements(index, b);
    // Every candidate of the task from k on, rejected by one rule.
    const auto rejectFrom = [&](std::int32_t k, DecisionRule rule) {
        std::int64_t rejected = 0;
        for (std::int32_t q = k; q <= task.kTo; ++q) rejected += L - q;
        result.rejects += rejected;
        result.by.count[rule] += rejected;
    };
    if (pairMovesTooFew(movedA, movedB, full, h)) {
        rejectFrom(task.from.k, ruleTooFewMove);
        return result;
    }
    if (countSkipsPrefix(context, view, w, i, j, 0)) {
        rejectFrom(task.from.k, ruleOrbit);
        return result;
    }

    if (w.orbitsFor[0] != i || w.orbitsFor[1] != j) {
        // The permutations fixing a and b, and what their orbits have shown,
        // serve every task of this (i, j) that the worker takes.
        const Rank pair[2] = {a, b};
        stabiliserGenerators(index, pair, 2, w.gens);
        w.thirdSymmetric = w.gens.count > 0;
        startPairOrbits(w.thirdOrbits);
        w.orbitsFor[0] = i;
        w.orbitsFor[1] = j;
    }
    const bool thirdSymmetric = w.thirdSymmetric;

    if (w.cachedFor[0] != i || w.cachedFor[1] != j) {
        w.cachedCount = 0;
        w.cachedNext = 0;
        w.cachedFor[0] = i;
        w.cachedFor[1] = j;
    }
    resetClosure(c);
    addMember(c, lattice, a);
    addMember(c, lattice, b);
    closeFast(c, lattice);  // [a, b] has at most four members
    const ClosureMark mark2 = markClosure(c);

    for (std::int32_t k = task.from.k; k <= task.kTo; ++k) {
        if (abandonAsked(abandon)) return abandonedAt(result);
        // The rules of the third member reject all L - k candidates that
        // begin with (a, b, c).
        if (repeatsEarlierType(view, k, i) || (thirdSymmetric && thirdMapsToEarlierPosition(view, w, k))) {
            result.rejects += L - k;
            result.by.count[ruleOrbit] += L - k;
            continue;
        }
        const std::int32_t cr = view.ranks[k];
        if (tripleMovesTooFew(movedA, movedB, movedElements(index, cr), full, h)) {
            result.rejects += L - k;
            result.by.count[ruleTooFewMove] += L - k;
            continue;
        }
        if (countSkipsPrefix(context, view, w, i, j, k)) {
            result.rejects += L - k;
            result.by.count[ruleOrbit] += L - k;
            continue;
        }
        addMember(c, lattice, cr);
        ++result.closures;
        const ClosureOutcome third = closeFast(c, lattice, &abandon);
        if (third == ClosureOutcome::abandoned) return abandonedAt(result);
        const Rank triple[3] = {a, b, cr};
        if (third == ClosureOutcome::everything) {
            // [a, b, c] is everything, so the first fourth member completes a
            // generating set.
            if (!context.counting) return foundAt(result, i, j, k, k + 1);
            countEveryFourth(view, w, result, i, j, k, triple);
            truncateClosure(c, mark2);
            continue;
        }
        const ClosureMark mark3 = markClosure(c);
        stabiliserGenerators(index, triple, 3, w.fourthGens);
        Rank four[4] = {a, b, cr, 0};
        const TripleFrame frame{&view,
                                &c,
                                i,
                          view.anchored[i] & view.anchored[j] & view.anchored[k],
                          splitBounds(index, a, b, cr, view.bottomRank, view.topRank),
                          w.fourthGens.count > 0};
        const std::uint32_t stamp = ++w.stamp;

        for (std::int32_t l = k + 1; l <= L; ++l) {
            DecisionRule rule = candidateRule(frame, w, l, four);
            if (rule == kDecisionRules) rule = rememberedRule(context, w, k, l, stamp, four);
            if (rule == kDecisionRules) rule = countRule(context, view, w, i, j, k, l);
            if (rule != kDecisionRules) {
                ++result.rejects;
                ++result.by.count[rule];
                continue;
            }
            addMember(c, lattice, view.ranks[l]);
            ++result.closures;
            const ClosureOutcome fourth = closeFast(c, lattice, &abandon);
            if (fourth == ClosureOutcome::abandoned) return abandonedAt(result);
            if (fourth == ClosureOutcome::everything) {
                if (!context.counting) return foundAt(result, i, j, k, l);
                countOrbit(view, w, i, j, k, l);
                truncateClosure(c, mark3);
                ++result.rejects;
                continue;
            }
            // [a, b, c, d] is a proper sublattice: later fourth members inside
            // it give subsets of it.
            if (c.count >= Worker::kCachedMinimum) {
                cacheSublattice(w, view, c);
                countRemembers(context, view, w, c);
            }
            for (std::int32_t q = mark3.count; q < c.count; ++q) {
                const std::int32_t pos = view.rankPosition[c.member[q]];
                if (pos > l) w.covered[pos] = stamp;
            }
            truncateClosure(c, mark3);
            ++result.rejects;
            ++result.by.count[ruleClosure];
        }
        truncateClosure(c, mark2);
    }
    return result;
}

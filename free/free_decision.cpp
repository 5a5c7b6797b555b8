/*
 * Decides whether four partitions generate the whole lattice, by running tests in order of cost
 * until one settles it. decideFree tries the direct witnesses, then fills the store by descent,
 * then searches for a map, then fills the store again by closure. One answer is carried through
 * these stages, and the store's stopped field tells a stage that ran out of budget from one that
 * ended without a proof. After a YES, freeCertificate reads the same store, so the store must not
 * be refilled between the two calls.
 */
#include "free_decision.h"

#include <algorithm>

const char* freeVerdictName(FreeVerdict v) {
    switch (v) {
        case FreeVerdict::yes: return "YES";
        case FreeVerdict::no: return "NO";
        case FreeVerdict::unknown: return "UNKNOWN";
        case FreeVerdict::interrupted: return "INTERRUPTED";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

const char* freeMethodName(FreeMethod m) {
    switch (m) {
        case FreeMethod::none: return "";
        case FreeMethod::join: return "join";
        case FreeMethod::pair: return "pair";
        case FreeMethod::anchored: return "anchored";
        case FreeMethod::split: return "split";
        case FreeMethod::map: return "map";
        case FreeMethod::descent: return "descent";
        case FreeMethod::closure: return "closure";
    }
    return "";
}

const char* freeStopName(FreeStop s) {
    switch (s) {
        case FreeStop::none: return "";
        case FreeStop::seconds: return "seconds";
        case FreeStop::memory: return "memory";
        case FreeStop::interrupted: return "interrupted";
    }
    return "";
}

FreeSettings defaultFreeSettings() {
    // The shift is done in 64 bits because 4 << 30 is 2^32, which does not fit a 32-bit int.
    return FreeSettings{FreeBudget{false, {}, std::int64_t{4} << 30, nullptr}, 200000, 1000, 3};
}

namespace {

// Takes the answer by value, so figures already noted go out with the verdict. It reads
// store.stopped, which must therefore be set before the call.
FreeAnswer stoppedAnswer(const FreeStore& store, FreeMethod method, FreeAnswer answer) {
    answer.verdict = store.stopped == FreeStop::interrupted ? FreeVerdict::interrupted : FreeVerdict::unknown;
    answer.method = method;
    answer.stop = store.stopped;
    return answer;
}

// Called after each run over the store: the member count is replaced, the pair operations add up
// and the peak keeps the larger value.
void noteStore(const FreeStore& store, FreeAnswer& answer) {
    answer.members = store.count;
    answer.pairOperations += store.pairOperations;
    answer.peakBytes = std::max(answer.peakBytes, store.peakBytes);
}

}  // namespace

FreeAnswer decideFree(FreeStore& store, int n, const Label* const* four, const FreeSettings& settings) {
    FreeAnswer answer{};
    answer.verdict = FreeVerdict::unknown;
    answer.witness.kind = FreeWitnessKind::none;
    const auto no = [&](FreeMethod method, FreeWitnessKind kind) {
        answer.verdict = FreeVerdict::no;
        answer.method = method;
        answer.witness.kind = kind;
        return answer;
    };
    // Must precede the split test, whose meets rely on the pair stamps being cleared.
    prepareScratch(store.scratch);
    if (joinIsBelowTop(store.scratch, four, n)) return no(FreeMethod::join, FreeWitnessKind::join);
    if (shareAPair(four, n, answer.witness.x, answer.witness.y)) return no(FreeMethod::pair, FreeWitnessKind::pair);
    if (shareAnAnchoredPair(four, n, answer.witness.x, answer.witness.y)) {
        return no(FreeMethod::anchored, FreeWitnessKind::anchored);
    }
    // Only proper, non-empty parts are tried, since the join and pair tests above have settled the
    // other two. A part of 5 (binary 0101) means that a and c are joined while b and d are met.
    if (splitBelowAndAbove(store.scratch, four, n, answer.witness.part)) return no(FreeMethod::split, FreeWitnessKind::split);

    const FreeBudget& budget = settings.budget;
    if (!startStore(store, n, four, budget, answer.generator)) return stoppedAnswer(store, FreeMethod::descent, answer);
    const bool descended = descendByPairs(store, settings.widenings);
    noteStore(store, answer);
    if (descended) {
        answer.verdict = FreeVerdict::yes;
        answer.method = FreeMethod::descent;
        return answer;
    }
    // A descent that fails with no stop has merely stalled, which proves nothing either way, so
    // the search goes on.
    if (store.stopped != FreeStop::none) return stoppedAnswer(store, FreeMethod::descent, answer);

    const auto searchMap = [&](std::int64_t nodes) {
        const MapOutcome found =
            findRespectingMap(four, n, nodes, budget.timed, budget.deadline, budget.stop, answer.witness.map);
        if (found == MapOutcome::stopped) {
            // The map search does not touch the store, so its reason is recorded here for
            // stoppedAnswer. The flag is read again, and an interrupt wins over a deadline passed
            // at the same time.
            store.stopped = budget.stop != nullptr && budget.stop->load() ? FreeStop::interrupted : FreeStop::seconds;
        }
        return found;
    };
    // An outcome of none is no YES: it rules out this kind of witness only, and the closure must
    // still decide.
    MapOutcome map = searchMap(settings.mapNodes);
    if (map == MapOutcome::found) return no(FreeMethod::map, FreeWitnessKind::map);
    if (map == MapOutcome::stopped) return stoppedAnswer(store, FreeMethod::map, answer);

    if (!startStore(store, n, four, budget, answer.generator)) return stoppedAnswer(store, FreeMethod::closure, answer);
    const bool closed = closeFully(store, true);
    noteStore(store, answer);
    if (closed) {
        answer.verdict = FreeVerdict::yes;
        answer.method = FreeMethod::closure;
        return answer;
    }
    if (store.stopped != FreeStop::none) return stoppedAnswer(store, FreeMethod::closure, answer);
    // The closure ended without every atom: the four do not generate. The
    // members themselves are the witness while they are few enough to
    // check; otherwise a longer map search may give a short one.
    if (store.count <= settings.closureWitnessLimit) return no(FreeMethod::closure, FreeWitnessKind::closure);
    // Only a search that ran out of nodes is worth repeating; after none, every map has been
    // excluded. With the default settings the second search gets 3200000 nodes.
    if (map == MapOutcome::gaveUp) {
        map = searchMap(settings.mapNodes * 16);
        if (map == MapOutcome::found) return no(FreeMethod::map, FreeWitnessKind::map);
        if (map == MapOutcome::stopped) return stoppedAnswer(store, FreeMethod::map, answer);
    }
    // Proved, but by a sublattice too large to list: no witness, so no NO.
    answer.verdict = FreeVerdict::unknown;
    answer.method = FreeMethod::closure;
    // An empty stop sets this UNKNOWN apart from those caused by a budget.
    answer.stop = FreeStop::none;
    return answer;
}

void freeCertificate(const FreeStore& store, const FreeAnswer& answer, FreeCertificate& certificate) {
    const int n = store.n;
    const std::uint32_t count = store.count;
    // The backward walk: a member is needed when it is an atom or an operand
    // of a needed member; operands come before, so one pass from the end.
    std::vector<std::uint8_t> needed(count, 0);
    for (const std::uint32_t m : store.atomOf) {
        if (m != kNoMember) needed[m] = 1;
    }
    // The test comes before the decrement, so the unsigned index handles member 0 and an empty
    // store without wrapping.
    for (std::uint32_t m = count; m-- > 0;) {
        if (!needed[m] || store.formed[m].op == FreeOp::generator) continue;
        needed[store.formed[m].left] = 1;
        needed[store.formed[m].right] = 1;
    }
    std::vector<std::int32_t> node(count, -1);
    // Counting down lets the earliest generator win when two share a member: with numbers 0, 1, 0,
    // 2, member 0 ends as node 0, not 2.
    for (int q = 3; q >= 0; --q) node[answer.generator[q]] = q;
    certificate.n = n;
    certificate.steps.clear();
    certificate.depth = 0;
    for (std::uint32_t m = 0; m < count; ++m) {
        if (!needed[m] || store.formed[m].op == FreeOp::generator) continue;
        const FreeFormed& how = store.formed[m];
        // Numbered before the push, so the first step is node 4. Operands come earlier, so their
        // nodes are already set when the step reads them.
        node[m] = 4 + static_cast<std::int32_t>(certificate.steps.size());
        const Label* labels = memberLabels(store, m);
        certificate.steps.push_back(FreeStep{node[how.left], node[how.right], how.op, how.depth,
                                             std::vector<Label>(labels, labels + n)});
        certificate.depth = std::max<std::int32_t>(certificate.depth, how.depth);
    }
    // Entries that stand for no atom stay -1. For n = 4 the atom {1, 2} is at 1 * 4 + 2 = 6.
    certificate.atomNode.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), -1);
    for (std::size_t p = 0; p < store.atomOf.size(); ++p) {
        if (store.atomOf[p] != kNoMember) certificate.atomNode[p] = node[store.atomOf[p]];
    }
}

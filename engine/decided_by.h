// How a search decided its candidates: the number rejected by each of the
// engine's rules. Every rejected candidate is counted once, under the first
// rule in the engine's order that rejects it, so the
// counts add up to the search's rejected count and depend on that order: a
// candidate that shares an anchored pair and also has a compatible map
// counts under the anchored pair, tried first.
//
// Every rule but the remembered sublattices looks at the candidate alone,
// so its count is the same in every run of a search, whatever the threads,
// processes or resumed runs. The remembered sublattices are those a worker
// closed for earlier candidates of the tasks it happened to take: a
// candidate one run rejects by them another closes, so only the sum of
// ruleRemembered and ruleClosure is the same in every run.
#pragma once

#include <cstdint>

#include "wide_count.h"

enum DecisionRule : int {
    // The candidate is not the least of its orbit under the permutations of
    // {1,...,n} (a member whose type has an earlier representative, or a
    // member that a permutation fixing the earlier members maps to an
    // earlier position): a copy of a candidate tried before.
    ruleOrbit,
    // The first two or three members move too few elements for the members
    // still to come to make up, or the whole layer does (shortcuts.h): the
    // four share an anchored pair, found by counting.
    ruleTooFewMove,
    // The fourth member lies in the closure of the first three.
    ruleClosureOfThree,
    // The four share an anchored pair.
    ruleAnchoredPair,
    // The four split into members below a partition other than the top and
    // members above one other than the bottom; among them, the meet of the
    // four above the bottom and their join below the top.
    ruleSplit,
    // A permutation other than the identity fixes all four.
    ruleFixed,
    // The four share an anchored set.
    ruleAnchoredSet,
    // A map of the base set, neither the identity nor constant, respects
    // the blocks of all four.
    ruleCompatibleMap,
    // The fourth member, or the third and fourth together, lie in a proper
    // sublattice closed before for the same first members.
    ruleRemembered,
    // Closed: the closure of the four is a proper sublattice.
    ruleClosure,
    // Decided by an earlier run whose checkpoint does not say how.
    ruleEarlierRun,
    kDecisionRules
};

struct DecidedBy {
    WideCount count[kDecisionRules];
};

// The name of a rule in records and checkpoints: "orbit", "too_few_move",
// "closure_of_three", "remembered", "anchored_pair", "split", "fixed",
// "anchored_set", "compatible_map", "closure", "earlier_run".
const char* decisionRuleName(int rule);

// Adds every count of more to into.
inline void addDecided(DecidedBy& into, const DecidedBy& more) {
    for (int q = 0; q < kDecisionRules; ++q) into.count[q] += more.count[q];
}

// The sum of the counts: the candidates they decided.
inline WideCount totalDecided(const DecidedBy& by) {
    WideCount sum = 0;
    for (int q = 0; q < kDecisionRules; ++q) sum += by.count[q];
    return sum;
}

// How the `candidates` before a search's start were decided: as before
// says (a checkpoint's counts), when it is given and adds up to them; else
// all by an earlier run.
inline DecidedBy decidedBefore(const DecidedBy* before, WideCount candidates) {
    if (before != nullptr && totalDecided(*before) == candidates) return *before;
    DecidedBy earlier{};
    earlier.count[ruleEarlierRun] = candidates;
    return earlier;
}

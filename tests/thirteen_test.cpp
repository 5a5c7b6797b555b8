// Eq(13) as quartex-batch and the engine build it: the list of 27644437
// partitions in memory, its layers, the rank lookup with the key split at
// nine elements, join and meet against the plain model, the shortcuts of the
// search and the counting rules against the closure on random sets, and the
// independent check of the sets found at heights 4 and 10. One process, so
// that the list (about 8 s of one core and 3 GB) is built once; the test is
// registered with ctest only when asked for (QUARTEX_THIRTEEN_TESTS, label
// thirteen: tests/CMakeLists.txt), as it would more than double the time and
// memory of the default run on a small machine.
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decision.h"
#include "engine_lattice.h"
#include "fast_closure.h"
#include "memory_list.h"
#include "partition_model.h"
#include "partition_text.h"
#include "shortcuts.h"
#include "verify.h"
#include "wide_support.h"

namespace {

constexpr int n = 13;

}  // namespace

// The count, the order, the layers (S(13, 13 - h) each, the largest of
// 9321312 at h = 7), the first and last partitions and the one-block
// partition; every rank found again from its masks, through the key whose
// low part covers nine elements at n = 13; a sample of the words read by the
// model.
TEST(ThirteenList, CountOrderLayersAndEnds) {
    std::mt19937 random(13);
    const BatchList& list = wideList(n);
    checkListCountOrderLayersAndEnds(list,
                                     {27644437, "1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0 10 0 11 0 12 13 0",
                                      "1 13 0 2 12 0 3 11 0 4 10 0 5 9 0 6 8 0 7 0", "1 2 3 4 5 6 7 8 9 10 11 12 13 0"},
                                     20000, random);
    EXPECT_EQ(stirling2(n, n - 7), 9321312);
}

// Join and meet of random pairs of 13 elements are the model's.
TEST(ThirteenLattice, JoinsAndMeetsAgreeWithTheModel) {
    std::mt19937 random(14);
    checkJoinsAndMeetsOnRandomPairs(wideList(n), 20000, random);
}

// Random 4-sets of the decided heights and of the largest layer of Eq(13):
// every shortcut that rejects one must be right, the closure of the set
// being proper; the anchored pairs shared must be those found by hand, the
// pair (12, 13), in the third 64-bit word, included; the shortcuts are not
// vacuous.
TEST(ThirteenShortcuts, RejectOnlySetsThatDoNotGenerate) {
    const BatchList& list = wideList(n);
    FastClosure closure;
    prepareClosure(closure, list.lattice);
    std::mt19937 random(15);
    ShortcutTally tally;
    for (const int h : {1, 2, 3, 4, 7, 10, 11}) {
        checkShortcutsOnRandomSets(list, h, 120, h == 4 || h == 10, random, closure, tally);
        if (HasFatalFailure()) return;
    }
    // The pair (12, 13), both alone in all four.
    checkLastPairAnchored(list);
    EXPECT_GT(tally.anchored, 0);
    EXPECT_GT(tally.split, 0);
    EXPECT_GT(tally.symmetric, 0);
    EXPECT_GT(tally.closed, 100);
}

// The counting rules at 13 elements, on random 4-sets of every height: a
// layer where too few elements move (h = 1 to 3: 4h < 13), and a first pair
// or triple that leaves the rest too much to move, reject only sets that
// share an anchored pair (found by hand), whose closure is proper.
TEST(ThirteenCountingRules, RejectOnlySetsThatShareAnAnchoredPair) {
    const BatchList& list = wideList(n);
    FastClosure closure;
    prepareClosure(closure, list.lattice);
    std::mt19937 random(16);
    CountingRuleTally tally;
    for (int h = 1; h <= n - 2; ++h) {
        EXPECT_EQ(tooFewElementsMove(n, h), h <= 3) << h;
        checkCountingRulesOnRandomSets(list, h, 60, random, closure, tally);
        if (HasFatalFailure()) return;
    }
    // A pair rejects beyond the layer's rule only where 3h + 1 < n (its
    // members move at least h + 1 elements each, and the two to come at
    // most 2h each must move the rest: |A| + |B| < 2n - 4h), which at
    // n = 13 is h <= 3, the heights the layer's rule rejects whole; so
    // pairRejects stays 0 here and is not asked for.
    EXPECT_GT(tally.layer, 0);
    EXPECT_GT(tally.triple, 0);
}

// The independent check of the two YES of 13 elements decided so far, the
// sets of heights 4 and 10 that the searches found (results/n13-h4.tsv and
// n13-h10.tsv), as the engine's closure says; four atoms of a chain do not
// generate.
TEST(ThirteenVerify, IndependentCheckOfTheSetsFound) {
    checkSetsGenerateAndAChainDoesNot(
        wideList(n),
        {{"1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 10 11 12 13 0", "1 0 2 0 3 4 0 5 6 0 7 9 0 8 10 0 11 0 12 0 13 0",
          "1 3 0 2 5 0 4 7 0 6 11 0 8 0 9 0 10 0 12 0 13 0", "1 12 0 2 13 0 3 8 0 4 5 0 6 0 7 0 9 0 10 0 11 0"},
         {"1 0 2 3 4 0 5 6 7 8 9 10 11 12 13 0", "1 2 3 4 5 6 7 0 8 9 10 0 11 12 13 0",
          "1 2 5 8 11 0 3 6 9 12 0 4 7 10 13 0", "1 3 7 8 12 0 2 6 10 11 0 4 5 9 13 0"}},
        {{24, 120537, 8668096, 26845147}, {799841, 5034377, 6431069, 10688618}});
}

// Eq(12) as quartex-batch and the engine build it: the list of 4213597
// partitions in memory, its layers, the rank lookup, join and meet against
// the plain model, and the shortcuts of the search against the closure; and
// the counting rules (too few elements move) from 8 to 12 elements. The
// tests run in one process (ctest runs the program once), so that the list
// of 12 elements, a few seconds to build, is built once.
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "decision.h"
#include "endomorphism.h"
#include "engine_lattice.h"
#include "fast_closure.h"
#include "memory_list.h"
#include "partition_model.h"
#include "partition_text.h"
#include "shortcuts.h"
#include "symmetry.h"
#include "verify.h"
#include "wide_support.h"


// The count, the order, the layers, the first and last partitions and the
// one-block partition of the list of 12 elements; every rank found again from
// its masks; a sample of the words read by the model.
TEST(TwelveList, CountOrderLayersAndEnds) {
    std::mt19937 random(12);
    checkListCountOrderLayersAndEnds(wideList(12),
                                     {4213597, "1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0 10 0 11 12 0",
                                      "1 12 0 2 11 0 3 10 0 4 9 0 5 8 0 6 7 0", "1 2 3 4 5 6 7 8 9 10 11 12 0"},
                                     20000, random);
}

// Join and meet of random pairs of 12 elements are the model's.
TEST(TwelveLattice, JoinsAndMeetsAgreeWithTheModel) {
    std::mt19937 random(13);
    checkJoinsAndMeetsOnRandomPairs(wideList(12), 20000, random);
}

// Random 4-sets of several heights of Eq(12): every shortcut that rejects
// one must be right, the closure of the set being proper (checked wherever
// it stays below 1500 members); the anchored pairs shared must be those
// found by hand, the pair (11, 12) and the pairs of the third 64-bit word
// included; and the shortcuts are not vacuous.
TEST(TwelveShortcuts, RejectOnlySetsThatDoNotGenerate) {
    const BatchList& list = wideList(12);
    FastClosure closure;
    prepareClosure(closure, list.lattice);
    std::mt19937 random(14);
    ShortcutTally tally;
    for (const int h : {1, 2, 3, 6, 9, 10}) {
        checkShortcutsOnRandomSets(list, h, 150, false, random, closure, tally);
        if (HasFatalFailure()) return;
    }
    // A pair whose bit lies in the third word: (11, 12), both alone.
    checkLastPairAnchored(list);
    EXPECT_GT(tally.anchored, 0);
    EXPECT_GT(tally.split, 0);
    EXPECT_GT(tally.symmetric, 0);
    EXPECT_GT(tally.closed, 100);
    RecordProperty("compatible_maps_beyond_sets_and_permutations", tally.mapBeyondSetsAndPermutations);
}

// The counting rules at 8 to 12 elements, on random 4-sets of every height:
// a layer where too few elements move, and a first pair or triple that
// leaves the rest too much to move, reject only sets that share an anchored
// pair (found by hand), whose closure is proper; each rule rejects some set.
TEST(CountingRules, RejectOnlySetsThatShareAnAnchoredPair) {
    std::mt19937 random(15);
    CountingRuleTally tally;
    for (int n = 8; n <= 12; ++n) {
        const BatchList& list = wideList(n);
        FastClosure closure;
        prepareClosure(closure, list.lattice);
        for (int h = 1; h <= n - 2; ++h) {
            checkCountingRulesOnRandomSets(list, h, 60, random, closure, tally);
            if (HasFatalFailure()) return;
        }
    }
    EXPECT_GT(tally.layer, 0);
    EXPECT_GT(tally.pair, 0);
    EXPECT_GT(tally.triple, 0);
}

// The bound of the counting rules is exact: at 4h = n four partitions of
// blocks of two can move every element twice with two partners and share no
// anchored pair, and neither the layer nor their pairs and triples are
// rejected (8 and 12 elements; at 12 the four lie in height 3).
TEST(CountingRules, FourSetsAtTheBoundShareNoAnchoredPair) {
    const std::vector<std::vector<std::vector<int>>> sets[2] = {
        {{{1, 2}, {3, 4}}, {{5, 6}, {7, 8}}, {{1, 3}, {5, 7}}, {{2, 4}, {6, 8}}},
        {{{1, 2}, {3, 4}, {5, 6}}, {{7, 8}, {9, 10}, {11, 12}}, {{1, 3}, {5, 7}, {9, 11}}, {{2, 4}, {6, 8}, {10, 12}}},
    };
    for (const auto& blocks : sets) {
        const int h = static_cast<int>(blocks[0].size());
        const int n = 4 * h;
        const BatchList& list = wideList(n);
        const BlockIndex& index = list.lattice.blocks;
        std::vector<model::Labels> four;
        ElementMask moved[4];
        for (int m = 0; m < 4; ++m) {
            four.push_back(labelsOfBlocks(n, blocks[static_cast<std::size_t>(m)]));
            const Rank r = rankOfWord(list, wordOfLabels(four.back()));
            ASSERT_EQ(list.lattice.height[static_cast<std::size_t>(r)], h);
            moved[m] = movedElements(index, r);
        }
        EXPECT_FALSE(shareAnchoredPairByHand(four)) << n;
        EXPECT_FALSE(tooFewElementsMove(n, h)) << n;
        EXPECT_FALSE(pairMovesTooFew(moved[0], moved[1], index.fullMask, h)) << n;
        EXPECT_FALSE(tripleMovesTooFew(moved[0], moved[1], moved[2], index.fullMask, h)) << n;
        EXPECT_TRUE(tooFewElementsMove(n + 1, h)) << n;
    }
}

// The independent check of a YES at 12 elements: the generating set of height
// 4 that the search of that layer found passes it, as the engine's closure
// says; four atoms of a chain, {1,2}, {2,3}, {3,4}, {4,5}, do not generate.
TEST(TwelveVerify, IndependentCheckOfAGeneratingSetOfHeightFour) {
    checkSetsGenerateAndAChainDoesNot(wideList(12),
                                      {{"1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 9 10 11 12 0", "1 0 2 0 3 0 4 5 8 0 6 9 0 7 10 0 11 0 12 0",
                                        "1 2 4 0 3 11 0 5 0 6 7 0 8 0 9 0 10 0 12 0", "1 3 6 0 2 12 0 4 0 5 7 0 8 0 9 0 10 0 11 0"}},
                                      {});
}

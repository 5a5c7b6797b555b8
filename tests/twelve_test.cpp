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

namespace {

// The moved elements of the model's labels: those in blocks of two or more.
ElementMask movedByHand(const model::Labels& p) {
    ElementMask moved = 0;
    for (std::size_t x = 0; x < p.size(); ++x) {
        int size = 0;
        for (const int label : p) size += label == p[x] ? 1 : 0;
        if (size > 1) moved = static_cast<ElementMask>(moved | (1U << x));
    }
    return moved;
}

// The partition of {1,...,n} whose blocks of two or more are the given ones.
model::Labels labelsOfBlocks(int n, const std::vector<std::vector<int>>& blocks) {
    std::vector<int> raw(static_cast<std::size_t>(n));
    for (int e = 0; e < n; ++e) raw[static_cast<std::size_t>(e)] = n + e;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        for (const int e : blocks[b]) raw[static_cast<std::size_t>(e - 1)] = static_cast<int>(b);
    }
    return model::normalize(raw);
}

}  // namespace

// The count, the order, the layers, the first and last partitions and the
// one-block partition of the list of 12 elements; every rank found again from
// its masks; a sample of the words read by the model.
TEST(TwelveList, CountOrderLayersAndEnds) {
    constexpr int n = 12;
    const BatchList& list = wideList(n);
    ASSERT_EQ(list.count, 4213597);
    const BlockIndex& index = list.lattice.blocks;
    std::vector<std::int64_t> perHeight(n, 0);
    for (Rank r = 1; r <= list.count; ++r) {
        const WideWord& w = list.words[static_cast<std::size_t>(r)];
        if (r > 1) {
            ASSERT_LT(std::memcmp(list.words[static_cast<std::size_t>(r - 1)].at, w.at, sizeof w.at), 0) << r;
        }
        ASSERT_EQ(rankOfKey(index, keyOfMasks(index, blocksOf(index, r))), r);
        ++perHeight[list.lattice.height[static_cast<std::size_t>(r)]];
    }
    for (int h = 0; h < n; ++h) {
        EXPECT_EQ(perHeight[static_cast<std::size_t>(h)], stirling2(n, n - h)) << "h=" << h;
        EngineLayer layer;
        orderLayer(list.lattice, h, layer);
        EXPECT_EQ(layer.L, stirling2(n, n - h)) << "h=" << h;
        EXPECT_EQ(layer.R, integerPartitions(n, n - h)) << "h=" << h;
        if (h >= 1 && h <= n - 2) {
            EXPECT_EQ(layerCandidates(layer.L, layer.R), candidateCountFor(layer.L, layer.R));
        }
    }
    EXPECT_EQ(formatPartition(list.words[1]), "1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0 10 0 11 0 12 0");
    EXPECT_EQ(formatPartition(list.words[2]), "1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0 10 0 11 12 0");
    EXPECT_EQ(formatPartition(list.words[static_cast<std::size_t>(list.count)]), "1 12 0 2 11 0 3 10 0 4 9 0 5 8 0 6 7 0");
    std::int64_t before = 0;
    for (int k = 1; k < n; ++k) before += bellNumber(k);
    EXPECT_EQ(list.lattice.top, before + 1);
    EXPECT_EQ(formatPartition(list.words[static_cast<std::size_t>(list.lattice.top)]), "1 2 3 4 5 6 7 8 9 10 11 12 0");
    EXPECT_EQ(list.lattice.bottom, 1);

    std::mt19937 random(12);
    std::uniform_int_distribution<Rank> pick(1, list.count);
    for (int q = 0; q < 20000; ++q) {
        const Rank r = pick(random);
        const WideWord& w = list.words[static_cast<std::size_t>(r)];
        const model::Labels p = labelsOf(w, n);
        ASSERT_EQ(std::memcmp(wordOfLabels(p).at, w.at, sizeof w.at), 0) << "not canonical: rank " << r;
        ASSERT_EQ(list.lattice.height[static_cast<std::size_t>(r)], model::height(p)) << r;
    }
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
    constexpr int n = 12;
    const BatchList& list = wideList(n);
    const EngineLattice& lattice = list.lattice;
    const BlockIndex& index = lattice.blocks;
    FastClosure closure;
    prepareClosure(closure, lattice);
    std::mt19937 random(14);
    ShortcutTally tally;
    for (const int h : {1, 2, 3, 6, 9, 10}) {
        checkShortcutsOnRandomSets(list, h, 150, false, random, closure, tally);
        if (HasFatalFailure()) return;
    }
    // A pair whose bit lies in the third word: (11, 12), element 11 alone.
    const std::vector<std::vector<int>> blocks[4] = {{{1, 2}}, {{3, 4}}, {{5, 6}}, {{7, 8}}};
    std::vector<Rank> singles;
    std::vector<model::Labels> four;
    for (const auto& b : blocks) {
        four.push_back(labelsOfBlocks(n, b));
        singles.push_back(rankOfWord(list, wordOfLabels(four.back())));
    }
    const PairMask shared = anchoredPairs(index, singles[0]) & anchoredPairs(index, singles[1]) &
                            anchoredPairs(index, singles[2]) & anchoredPairs(index, singles[3]);
    const int bit = kPairStride * 10 + 11;
    EXPECT_EQ((shared.word[bit >> 6] >> (bit & 63)) & 1U, 1U);
    EXPECT_TRUE(shareAnchoredPairByHand(four));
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
    int layerRejects = 0;
    int pairRejects = 0;
    int tripleRejects = 0;
    for (int n = 8; n <= 12; ++n) {
        const BatchList& list = wideList(n);
        const EngineLattice& lattice = list.lattice;
        const BlockIndex& index = lattice.blocks;
        FastClosure closure;
        prepareClosure(closure, lattice);
        for (int h = 1; h <= n - 2; ++h) {
            EngineLayer layer;
            orderLayer(lattice, h, layer);
            for (int q = 0; q < 60; ++q) {
                const std::vector<Rank> r = randomSet(random, layer);
                std::vector<model::Labels> four;
                ElementMask moved[4];
                for (int m = 0; m < 4; ++m) {
                    four.push_back(labelsOf(list.words[static_cast<std::size_t>(r[static_cast<std::size_t>(m)])], n));
                    moved[m] = movedElements(index, r[static_cast<std::size_t>(m)]);
                    ASSERT_EQ(moved[m], movedByHand(four.back()));
                }
                const bool wholeLayer = tooFewElementsMove(n, h);
                const bool pair = pairMovesTooFew(moved[0], moved[1], index.fullMask, h);
                const bool triple = tripleMovesTooFew(moved[0], moved[1], moved[2], index.fullMask, h);
                // What fails for a and b fails for a, b and c.
                if (pair) {
                    ASSERT_TRUE(triple) << "n=" << n << " h=" << h;
                }
                if (wholeLayer) {
                    ASSERT_TRUE(pair) << "n=" << n << " h=" << h;
                }
                if (!(wholeLayer || pair || triple)) continue;
                ASSERT_TRUE(shareAnchoredPairByHand(four)) << "n=" << n << " h=" << h;
                const std::int32_t size = cappedSize(closure, lattice, r, 1500);
                ASSERT_LT(size, list.count) << "n=" << n << " h=" << h;
                layerRejects += wholeLayer;
                pairRejects += pair && !wholeLayer;
                tripleRejects += triple && !pair;
            }
        }
    }
    EXPECT_GT(layerRejects, 0);
    EXPECT_GT(pairRejects, 0);
    EXPECT_GT(tripleRejects, 0);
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
    constexpr int n = 12;
    const BatchList& list = wideList(n);
    const char* const found[4] = {"1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 9 10 11 12 0", "1 0 2 0 3 0 4 5 8 0 6 9 0 7 10 0 11 0 12 0",
                                  "1 2 4 0 3 11 0 5 0 6 7 0 8 0 9 0 10 0 12 0", "1 3 6 0 2 12 0 4 0 5 7 0 8 0 9 0 10 0 11 0"};
    WideWord words[4];
    Rank ranks[4];
    for (int q = 0; q < 4; ++q) {
        std::string reason;
        ASSERT_TRUE(parseBatchPartition(found[q], n, words[q], reason)) << reason;
        ranks[q] = rankOfWord(list, words[q]);
        ASSERT_NE(ranks[q], 0);
    }
    EXPECT_TRUE(generatesByWords(words, 4, n));
    FastClosure closure;
    prepareClosure(closure, list.lattice);
    EXPECT_EQ(sublatticeSize(closure, list.lattice, ranks, 4), list.count);
    WideWord chain[4];
    for (int q = 0; q < 4; ++q) {
        std::string reason;
        const std::string atom = std::to_string(q + 1) + "," + std::to_string(q + 2);
        ASSERT_TRUE(parseBatchPartition(atom, n, chain[q], reason)) << reason;
    }
    EXPECT_FALSE(generatesByWords(chain, 4, n));
}

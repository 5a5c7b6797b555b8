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
model::Labels labelsOfBlocks(const std::vector<std::vector<int>>& blocks) {
    std::vector<int> raw(static_cast<std::size_t>(n));
    for (int e = 0; e < n; ++e) raw[static_cast<std::size_t>(e)] = n + e;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        for (const int e : blocks[b]) raw[static_cast<std::size_t>(e - 1)] = static_cast<int>(b);
    }
    return model::normalize(raw);
}

}  // namespace

// The count, the order, the layers (S(13, 13 - h) each, the largest of
// 9321312 at h = 7), the first and last partitions and the one-block
// partition; every rank found again from its masks, through the key whose
// low part covers nine elements at n = 13; a sample of the words read by the
// model.
TEST(ThirteenList, CountOrderLayersAndEnds) {
    const BatchList& list = wideList(n);
    ASSERT_EQ(list.count, 27644437);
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
            EXPECT_TRUE(layerCandidates(layer.L, layer.R) == candidateCountFor(layer.L, layer.R)) << "h=" << h;
        }
    }
    EXPECT_EQ(perHeight[7], 9321312);
    EXPECT_EQ(formatPartition(list.words[1]), "1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0 10 0 11 0 12 0 13 0");
    EXPECT_EQ(formatPartition(list.words[2]), "1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0 10 0 11 0 12 13 0");
    EXPECT_EQ(formatPartition(list.words[static_cast<std::size_t>(list.count)]),
              "1 13 0 2 12 0 3 11 0 4 10 0 5 9 0 6 8 0 7 0");
    std::int64_t before = 0;
    for (int k = 1; k < n; ++k) before += bellNumber(k);
    EXPECT_EQ(list.lattice.top, before + 1);
    EXPECT_EQ(formatPartition(list.words[static_cast<std::size_t>(list.lattice.top)]), "1 2 3 4 5 6 7 8 9 10 11 12 13 0");
    EXPECT_EQ(list.lattice.bottom, 1);

    std::mt19937 random(13);
    std::uniform_int_distribution<Rank> pick(1, list.count);
    for (int q = 0; q < 20000; ++q) {
        const Rank r = pick(random);
        const WideWord& w = list.words[static_cast<std::size_t>(r)];
        const model::Labels p = labelsOf(w, n);
        ASSERT_EQ(std::memcmp(wordOfLabels(p).at, w.at, sizeof w.at), 0) << "not canonical: rank " << r;
        ASSERT_EQ(list.lattice.height[static_cast<std::size_t>(r)], model::height(p)) << r;
    }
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
    const EngineLattice& lattice = list.lattice;
    const BlockIndex& index = lattice.blocks;
    FastClosure closure;
    prepareClosure(closure, lattice);
    std::mt19937 random(15);
    ShortcutTally tally;
    for (const int h : {1, 2, 3, 4, 7, 10, 11}) {
        checkShortcutsOnRandomSets(list, h, 120, h == 4 || h == 10, random, closure, tally);
        if (HasFatalFailure()) return;
    }
    // Element 12 alone in all four, 13 with nothing: the pair (12, 13).
    const std::vector<std::vector<int>> blocks[4] = {{{1, 2}}, {{3, 4}}, {{5, 6}}, {{7, 8}}};
    std::vector<Rank> singles;
    std::vector<model::Labels> four;
    for (const auto& b : blocks) {
        four.push_back(labelsOfBlocks(b));
        singles.push_back(rankOfWord(list, wordOfLabels(four.back())));
    }
    const PairMask shared = anchoredPairs(index, singles[0]) & anchoredPairs(index, singles[1]) &
                            anchoredPairs(index, singles[2]) & anchoredPairs(index, singles[3]);
    const int bit = kPairStride * 11 + 12;
    ASSERT_EQ(bit >> 6, 2);
    EXPECT_EQ((shared.word[bit >> 6] >> (bit & 63)) & 1U, 1U);
    EXPECT_TRUE(shareAnchoredPairByHand(four));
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
    const EngineLattice& lattice = list.lattice;
    const BlockIndex& index = lattice.blocks;
    FastClosure closure;
    prepareClosure(closure, lattice);
    std::mt19937 random(16);
    int layerRejects = 0;
    int pairRejects = 0;
    int tripleRejects = 0;
    for (int h = 1; h <= n - 2; ++h) {
        EXPECT_EQ(tooFewElementsMove(n, h), h <= 3) << h;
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
            if (pair) {
                ASSERT_TRUE(triple) << "h=" << h;
            }
            if (wholeLayer) {
                ASSERT_TRUE(pair) << "h=" << h;
            }
            if (!(wholeLayer || pair || triple)) continue;
            ASSERT_TRUE(shareAnchoredPairByHand(four)) << "h=" << h;
            ASSERT_LT(cappedSize(closure, lattice, r, 1500), list.count) << "h=" << h;
            layerRejects += wholeLayer;
            pairRejects += pair && !wholeLayer;
            tripleRejects += triple && !pair;
        }
    }
    // A pair rejects beyond the layer's rule only where 3h + 1 < n (its
    // members move at least h + 1 elements each, and the two to come at
    // most 2h each must move the rest: |A| + |B| < 2n - 4h), which at
    // n = 13 is h <= 3, the heights the layer's rule rejects whole; so
    // pairRejects stays 0 here and is not asked for.
    EXPECT_GT(layerRejects, 0);
    EXPECT_GT(tripleRejects, 0);
}

// The independent check of the two YES of 13 elements decided so far, the
// sets of heights 4 and 10 that the searches found (results/n13-h4.tsv and
// n13-h10.tsv), as the engine's closure says; four atoms of a chain do not
// generate.
TEST(ThirteenVerify, IndependentCheckOfTheSetsFound) {
    const BatchList& list = wideList(n);
    const char* const found[2][4] = {
        {"1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 10 11 12 13 0", "1 0 2 0 3 4 0 5 6 0 7 9 0 8 10 0 11 0 12 0 13 0",
         "1 3 0 2 5 0 4 7 0 6 11 0 8 0 9 0 10 0 12 0 13 0", "1 12 0 2 13 0 3 8 0 4 5 0 6 0 7 0 9 0 10 0 11 0"},
        {"1 0 2 3 4 0 5 6 7 8 9 10 11 12 13 0", "1 2 3 4 5 6 7 0 8 9 10 0 11 12 13 0",
         "1 2 5 8 11 0 3 6 9 12 0 4 7 10 13 0", "1 3 7 8 12 0 2 6 10 11 0 4 5 9 13 0"},
    };
    const Rank expectedRanks[2][4] = {{24, 120537, 8668096, 26845147}, {799841, 5034377, 6431069, 10688618}};
    FastClosure closure;
    prepareClosure(closure, list.lattice);
    for (int s = 0; s < 2; ++s) {
        WideWord words[4];
        Rank ranks[4];
        for (int q = 0; q < 4; ++q) {
            std::string reason;
            ASSERT_TRUE(parseBatchPartition(found[s][q], n, words[q], reason)) << reason;
            ranks[q] = rankOfWord(list, words[q]);
            EXPECT_EQ(ranks[q], expectedRanks[s][q]);
        }
        EXPECT_TRUE(generatesByWords(words, 4, n)) << s;
        EXPECT_EQ(sublatticeSize(closure, list.lattice, ranks, 4), list.count) << s;
    }
    WideWord chain[4];
    for (int q = 0; q < 4; ++q) {
        std::string reason;
        const std::string atom = std::to_string(q + 1) + "," + std::to_string(q + 2);
        ASSERT_TRUE(parseBatchPartition(atom, n, chain[q], reason)) << reason;
    }
    EXPECT_FALSE(generatesByWords(chain, 4, n));
}

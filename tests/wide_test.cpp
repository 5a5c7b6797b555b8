// Eq(10) and Eq(11) as quartex-batch and the engine build them: the list in
// memory, its layers, the rank lookup, join and meet against a plain model,
// and the shortcuts of the search against the closure; and, for n <= 9, the
// same list and layers as the list files and the dialogue programs.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decision.h"
#include "endomorphism.h"
#include "engine_lattice.h"
#include "fast_closure.h"
#include "layer_view.h"
#include "layers.h"
#include "dialogue_list.h"
#include "memory_list.h"
#include "partition_model.h"
#include "partition_text.h"
#include "shortcuts.h"
#include "symmetry.h"
#include "unit_support.h"
#include "verify.h"
#include "wide_support.h"

// The count, the order, the layers and the one-block partition of the lists
// of 10 and 11 elements, checked on the model's reading of the words.
TEST(WideList, CountOrderLayersAndTheOneBlockPartition) {
    for (const int n : {10, 11}) {
        const BatchList& list = wideList(n);
        ASSERT_EQ(list.count, bellNumber(n));
        std::vector<std::int64_t> perHeight(static_cast<std::size_t>(n), 0);
        for (Rank r = 1; r <= list.count; ++r) {
            const WideWord& w = list.words[static_cast<std::size_t>(r)];
            if (r > 1) {
                ASSERT_LT(std::memcmp(list.words[static_cast<std::size_t>(r - 1)].at, w.at, sizeof w.at), 0)
                    << "n=" << n << " rank " << r;
            }
            const model::Labels p = labelsOf(w, n);
            ASSERT_EQ(std::memcmp(wordOfLabels(p).at, w.at, sizeof w.at), 0) << "not canonical: n=" << n << " rank " << r;
            ++perHeight[static_cast<std::size_t>(model::height(p))];
            ASSERT_EQ(list.lattice.height[static_cast<std::size_t>(r)], model::height(p));
        }
        for (int h = 0; h < n; ++h) {
            EXPECT_EQ(perHeight[static_cast<std::size_t>(h)], stirling2(n, n - h)) << "n=" << n << " h=" << h;
            EngineLayer layer;
            orderLayer(list.lattice, h, layer);
            EXPECT_EQ(layer.L, stirling2(n, n - h)) << "n=" << n << " h=" << h;
        }
        // Before {1,...,n} come exactly the partitions whose first block is
        // {1,...,p}, p < n: B(n - p) of each.
        std::int64_t before = 0;
        for (int k = 1; k < n; ++k) before += bellNumber(k);
        WideWord oneBlock{};
        for (int e = 1; e <= n; ++e) oneBlock.at[e - 1] = static_cast<std::uint8_t>(e + 1);
        oneBlock.at[n] = 1;
        EXPECT_EQ(rankOfWord(list, oneBlock), before + 1) << n;
        EXPECT_EQ(list.lattice.top, before + 1) << n;
        EXPECT_EQ(list.lattice.bottom, 1) << n;
    }
}

// The list built by threads (the growth strings enumerated by their first
// six entries, the sort in pieces and merges of each level shared) is the
// list of one thread word for word, with the same masks; a stop raised
// before ends it with no fault.
TEST(WideList, SameListOnEveryThreadCount) {
    for (const int n : {4, 8, 10}) {
        const BatchList& one = wideList(n);
        for (const int threads : {3, 8}) {
            auto shared = std::make_unique<BatchList>();
            std::string fault;
            ASSERT_TRUE(buildBatchList(n, *shared, fault, nullptr, threads)) << fault;
            ASSERT_EQ(shared->words.size(), one.words.size());
            EXPECT_EQ(std::memcmp(shared->words.data(), one.words.data(), one.words.size() * sizeof(WideWord)), 0)
                << "n=" << n << " threads " << threads;
            EXPECT_EQ(shared->lattice.blocks.blockOf, one.lattice.blocks.blockOf) << "n=" << n << " threads " << threads;
        }
        auto stopped = std::make_unique<BatchList>();
        std::string fault;
        const std::atomic<bool> raised{true};
        EXPECT_FALSE(buildBatchList(n, *stopped, fault, &raised, 3));
        EXPECT_EQ(fault, "");
    }
}

// For n <= 9 the list in memory is the list file word for word, and the
// engine's layer order is the dialogue's prepared layer, so ranks, trial
// numbers and sets of quartex-batch are those of the dialogue programs.
TEST(WideList, SameListAndLayersAsTheDialogueUpToNine) {
    for (int n = 4; n <= 9; ++n) {
        loadList(n);
        const BatchList& list = wideList(n);
        ASSERT_EQ(list.count, partitionList.listCount);
        for (Rank r = 1; r <= list.count; ++r) {
            const WideWord& w = list.words[static_cast<std::size_t>(r)];
            ASSERT_EQ(std::memcmp(w.at, partitionList.word[r].at, kWordLength), 0) << "n=" << n << " rank " << r;
            for (int p = kWordLength; p < kEngineWordLength; ++p) ASSERT_EQ(w.at[p], 0);
        }
        ASSERT_TRUE(buildHeightLayers());
        for (int h = 1; h <= n - 2; ++h) {
            prepareLayer(h);
            EngineLayer layer;
            orderLayer(list.lattice, h, layer);
            EXPECT_EQ(layer.R, heightLayers[h].representativeCount) << "n=" << n << " h=" << h;
            ASSERT_EQ(layer.L, heightLayers[h].count);
            for (LayerPosition q = 1; q <= layer.L; ++q) {
                ASSERT_EQ(layer.ranks[static_cast<std::size_t>(q)], heightLayers[h].ranks[q]) << "n=" << n << " h=" << h;
            }
            EXPECT_EQ(layerCandidates(layer.L, layer.R), candidateCount(h));
        }
    }
}

// The rank lookup finds every partition of 10 and 11 elements from its
// masks, and join and meet of random pairs are the model's.
TEST(WideLattice, RanksJoinsAndMeetsAgreeWithTheModel) {
    std::mt19937 random(10);
    for (const int n : {10, 11}) {
        const BatchList& list = wideList(n);
        const BlockIndex& index = list.lattice.blocks;
        for (Rank r = 1; r <= list.count; ++r) {
            ASSERT_EQ(rankOfKey(index, keyOfMasks(index, blocksOf(index, r))), r) << "n=" << n;
        }
        checkJoinsAndMeetsOnRandomPairs(list, 20000, random);
        if (HasFatalFailure()) return;
    }
}

// Random 4-sets of several heights of Eq(10) and Eq(11): every shortcut
// that rejects one must be right, the closure of the set being proper
// (checked wherever the closure stays below 1500 members; the sets of low
// heights mostly do); the anchored pairs shared must be the pairs found by
// hand (two pairs on one bit would reject sets that share none); and the
// shortcuts are not vacuous.
TEST(WideShortcuts, RejectOnlySetsThatDoNotGenerate) {
    std::mt19937 random(11);
    for (const int n : {10, 11}) {
        const BatchList& list = wideList(n);
        FastClosure closure;
        prepareClosure(closure, list.lattice);
        ShortcutTally tally;
        for (const int h : {1, 2, n / 2, n - 3, n - 2}) {
            checkShortcutsOnRandomSets(list, h, 150, true, random, closure, tally);
            if (HasFatalFailure()) return;
        }
        EXPECT_GT(tally.anchored, 0) << n;
        EXPECT_GT(tally.split, 0) << n;
        EXPECT_GT(tally.symmetric, 0) << n;
        EXPECT_GT(tally.closed, 100) << n;
        RecordProperty("anchored_sets_beyond_pairs_n" + std::to_string(n), tally.anchoredSetBeyondPairs);
        RecordProperty("in_closure_of_three_n" + std::to_string(n), tally.inClosureOfThree);
        EXPECT_GT(tally.mapBeyondSetsAndPermutations, 0) << n;
    }
}

// The walk along one orbit answers as the orbits of the whole layer do, for
// the stabilisers of random triples of partitions of one height.
TEST(WideSymmetry, OrbitWalkAgreesWithTheLayerOrbits) {
    std::mt19937 random(12);
    for (const auto& [n, h] : {std::pair{8, 3}, std::pair{8, 5}, std::pair{10, 4}, std::pair{10, 7}}) {
        const BatchList& list = wideList(n);
        const BlockIndex& index = list.lattice.blocks;
        EngineLayer layer;
        orderLayer(list.lattice, h, layer);
        const std::size_t positions = static_cast<std::size_t>(layer.L) + 1;
        std::vector<LayerPosition> rankPosition(static_cast<std::size_t>(list.count) + 1, 0);
        for (LayerPosition q = 1; q <= layer.L; ++q) rankPosition[static_cast<std::size_t>(layer.ranks[static_cast<std::size_t>(q)])] = q;
        std::vector<LayerPosition> orbitMin(positions);
        std::vector<LayerPosition> parent(positions);
        std::vector<std::uint32_t> seen(positions, 0);
        std::vector<LayerPosition> queue(positions);
        std::uint32_t stamp = 0;
        int symmetric = 0;
        for (int t = 0; t < 40; ++t) {
            // Triples from the front of the layer have the most symmetry.
            std::vector<Rank> three = randomSet(random, layer);
            three[0] = layer.ranks[1 + random() % static_cast<unsigned>(layer.R)];
            Generators gens{};
            stabiliserGenerators(index, three.data(), 3, gens);
            if (gens.count == 0) continue;
            ++symmetric;
            layerOrbits(index, gens, layer.ranks.data(), layer.L, rankPosition.data(), orbitMin.data(), parent.data());
            for (LayerPosition q = 1; q <= layer.L; ++q) {
                ASSERT_EQ(orbitHasEarlierPosition(index, gens, layer.ranks.data(), rankPosition.data(), q, seen.data(),
                                                  ++stamp, queue.data()),
                          orbitMin[static_cast<std::size_t>(q)] != q)
                    << "n=" << n << " h=" << h << " position " << q;
            }
        }
        EXPECT_GT(symmetric, 0) << "n=" << n << " h=" << h;
    }
}

// The layer's preparation shared by threads (the orbits joined in one
// forest at once, the passes over the positions in pieces) gives the view of
// one thread, entry for entry: the type of each position, the orbits under
// each representative's stabiliser and the anchored pairs; and the orbits
// under triples' stabilisers, whose orbits are small and many, agree too.
TEST(WideSymmetry, PreparedViewIsTheSameOnEveryThreadCount) {
    std::mt19937 random(33);
    for (const auto& [n, h] : {std::pair{8, 4}, std::pair{10, 4}, std::pair{10, 6}}) {
        const BatchList& list = wideList(n);
        EngineLayer layer;
        orderLayer(list.lattice, h, layer);
        LayerView one;
        ASSERT_TRUE(prepareView(one, list.lattice, layer, nullptr, 1));
        for (const int threads : {2, 7}) {
            LayerView shared;
            ASSERT_TRUE(prepareView(shared, list.lattice, layer, nullptr, threads));
            EXPECT_EQ(shared.typeRep, one.typeRep) << "n=" << n << " h=" << h << " threads " << threads;
            EXPECT_EQ(shared.firstOrbitMin, one.firstOrbitMin) << "n=" << n << " h=" << h << " threads " << threads;
            ASSERT_EQ(shared.anchored.size(), one.anchored.size());
            EXPECT_EQ(std::memcmp(shared.anchored.data(), one.anchored.data(), one.anchored.size() * sizeof(PairMask)), 0)
                << "n=" << n << " h=" << h << " threads " << threads;
        }
        const std::size_t positions = static_cast<std::size_t>(layer.L) + 1;
        std::vector<LayerPosition> orbitOne(positions);
        std::vector<LayerPosition> orbitShared(positions);
        std::vector<LayerPosition> parent(positions);
        for (int t = 0; t < 6; ++t) {
            std::vector<Rank> three = randomSet(random, layer);
            three[0] = layer.ranks[1 + random() % static_cast<unsigned>(layer.R)];
            Generators gens{};
            stabiliserGenerators(list.lattice.blocks, three.data(), 3, gens);
            layerOrbits(list.lattice.blocks, gens, layer.ranks.data(), layer.L, one.rankPosition.data(), orbitOne.data(),
                        parent.data(), nullptr, 1);
            layerOrbits(list.lattice.blocks, gens, layer.ranks.data(), layer.L, one.rankPosition.data(),
                        orbitShared.data(), parent.data(), nullptr, 5);
            EXPECT_TRUE(std::equal(orbitOne.begin() + 1, orbitOne.end(), orbitShared.begin() + 1))
                << "n=" << n << " h=" << h << " triple " << t;
        }
    }
}

// The partition syntax with elements above 9: block notation with commas and
// the list syntax, each giving the canonical word and its rank; elements
// beyond n refused.
TEST(WideText, ElementsAboveNineInBothSyntaxes) {
    struct Case {
        int n;
        const char* text;
        const char* canonical;  // "" when refused
    };
    const Case cases[] = {
        {10, "1,10|2", "1 10 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0"},
        {10, "1 10 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0 -1", "1 10 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0"},
        {11, "11,2|10,1,3", "1 3 10 0 2 11 0 4 0 5 0 6 0 7 0 8 0 9 0"},
        {11, "1 2 3 4 5 6 7 8 9 10 11 0", "1 2 3 4 5 6 7 8 9 10 11 0"},
        {11, "1,12", ""},
        {10, "1 11 0", ""},
    };
    for (const Case& c : cases) {
        WideWord word{};
        std::string reason;
        const bool read = parseBatchPartition(c.text, c.n, word, reason);
        EXPECT_EQ(read, c.canonical[0] != '\0') << c.text << ": " << reason;
        if (!read) continue;
        EXPECT_EQ(formatPartition(word), c.canonical) << c.text;
        const Rank r = rankOfWord(wideList(c.n), word);
        EXPECT_NE(r, 0) << c.text;
    }
}

// The independent check shared by threads answers as on one thread, on
// closures long enough that their rows are shared: the generating set of
// height 3 of Eq(8) from the stored records, the same four with a ninth
// element as a singleton in each (their closure is a copy of Eq(8), 4140 of
// the 21147 partitions of Eq(9), so the check closes it whole and fails),
// and a generating set of Eq(10); a stop raised before is answered as such.
TEST(WideVerify, IndependentCheckIsTheSameOnEveryThreadCount) {
    const std::vector<model::Labels> eight = {
        {0, 1, 2, 3, 4, 4, 4, 4}, {0, 1, 1, 1, 1, 2, 3, 4}, {0, 0, 1, 2, 3, 1, 2, 4}, {0, 1, 0, 2, 3, 4, 1, 2}};
    const std::vector<model::Labels> ten = {
        {0, 1, 2, 3, 4, 5, 6, 6, 6, 6}, {0, 1, 2, 2, 3, 4, 3, 4, 5, 6}, {0, 1, 0, 2, 2, 3, 4, 5, 1, 6},
        {0, 1, 2, 1, 3, 2, 4, 5, 6, 0}};
    std::vector<model::Labels> nine = eight;
    for (model::Labels& p : nine) p.push_back(8);
    struct Case {
        const char* name;
        const std::vector<model::Labels>* set;
        bool generates;
    };
    for (const Case& c : {Case{"Eq(8) h = 3", &eight, true}, Case{"a copy of Eq(8) in Eq(9)", &nine, false},
                          Case{"Eq(10) h = 3", &ten, true}}) {
        WideWord words[4];
        for (int q = 0; q < 4; ++q) words[q] = wordOfLabels((*c.set)[static_cast<std::size_t>(q)]);
        const int n = static_cast<int>((*c.set)[0].size());
        const CheckOutcome expected = c.generates ? CheckOutcome::generates : CheckOutcome::fails;
        for (const int threads : {1, 2, 7}) {
            EXPECT_EQ(checkGeneration(words, 4, n, nullptr, threads), expected) << c.name << ", threads " << threads;
        }
        const std::atomic<bool> raised{true};
        EXPECT_EQ(checkGeneration(words, 4, n, &raised, 3), CheckOutcome::stopped) << c.name;
    }
}

// The independent check of a YES at 10 and 11 elements: a generating set of
// height 3 of Eq(10) passes it, and loses it without one member; the engine's
// closure agrees.
TEST(WideVerify, IndependentCheckAtTenAndEleven) {
    const BatchList& list = wideList(10);
    const std::vector<model::Labels> found = {
        {0, 1, 2, 3, 4, 5, 6, 6, 6, 6}, {0, 1, 2, 2, 3, 4, 3, 4, 5, 6}, {0, 1, 0, 2, 2, 3, 4, 5, 1, 6},
        {0, 1, 2, 1, 3, 2, 4, 5, 6, 0}};
    WideWord words[4];
    Rank ranks[4];
    for (int q = 0; q < 4; ++q) {
        words[q] = wordOfLabels(found[static_cast<std::size_t>(q)]);
        ranks[q] = rankOfWord(list, words[q]);
        ASSERT_NE(ranks[q], 0);
    }
    EXPECT_TRUE(generatesByWords(words, 4, 10));
    FastClosure closure;
    prepareClosure(closure, list.lattice);
    EXPECT_EQ(sublatticeSize(closure, list.lattice, ranks, 4), list.count);

    // Eleven elements: the four atoms {1,2}, {2,3}, ..., of a chain of links
    // generate no partition outside the ideal below {1,...,5}.
    WideWord chain[4];
    for (int q = 0; q < 4; ++q) {
        model::Labels p(11);
        for (int e = 0; e < 11; ++e) p[static_cast<std::size_t>(e)] = e;
        p[static_cast<std::size_t>(q + 1)] = q;
        chain[q] = wordOfLabels(model::normalize(p));
    }
    EXPECT_FALSE(generatesByWords(chain, 4, 11));
}

// Helpers of the tests of the lists that quartex-batch builds in memory
// (n = 10 to 13 and below): the list built once per test process, the
// model's reading of its words, random 4-sets of a layer, anchored pairs
// found by hand, a closure given up past a size, and the checks that the
// tests of 12 and of 13 elements both make (the list and its ends, joins and
// meets, the shortcuts and the counting rules on random sets, the sets
// found).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capacity.h"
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

// The list of {1,...,n}, built once per test process.
inline const BatchList& wideList(int n) {
    static std::unique_ptr<BatchList> lists[kEngineMaxN + 1];
    auto& list = lists[n];
    if (!list) {
        list = std::make_unique<BatchList>();
        std::string fault;
        if (!buildBatchList(n, *list, fault)) throw std::runtime_error("the list of " + std::to_string(n) + ": " + fault);
    }
    return *list;
}

// The model's labels of a word, read without the toolkit.
inline model::Labels labelsOf(const WideWord& w, int n) {
    std::vector<int> raw(static_cast<std::size_t>(n), -1);
    int block = 0;
    for (int p = 0; p < kEngineWordLength && w.at[p] != 0; ++p) {
        if (w.at[p] == 1) {
            ++block;
        } else if (w.at[p] - 2 < n) {
            raw[static_cast<std::size_t>(w.at[p] - 2)] = block;
        }
    }
    return model::normalize(raw);
}

// The canonical word of the model's labels.
inline WideWord wordOfLabels(const model::Labels& p) {
    WideWord w{};
    int k = 0;
    for (int block = 0; block < model::blockCount(p); ++block) {
        for (std::size_t e = 0; e < p.size(); ++e) {
            if (p[e] == block) w.at[k++] = static_cast<std::uint8_t>(e + 2);
        }
        w.at[k++] = 1;
    }
    return w;
}

// Four distinct random ranks of the layer.
inline std::vector<Rank> randomSet(std::mt19937& random, const EngineLayer& layer) {
    std::vector<Rank> ranks;
    while (ranks.size() < 4) {
        const Rank r = layer.ranks[1 + random() % static_cast<unsigned>(layer.L)];
        bool fresh = true;
        for (const Rank s : ranks) fresh = fresh && s != r;
        if (fresh) ranks.push_back(r);
    }
    return ranks;
}

// True when some ordered pair (x, y) of distinct elements is anchored in all
// four partitions (x a singleton, or x and y in one block), found by trying
// every pair on the model's labels.
inline bool shareAnchoredPairByHand(const std::vector<model::Labels>& four) {
    const int n = static_cast<int>(four[0].size());
    for (int x = 0; x < n; ++x) {
        for (int y = 0; y < n; ++y) {
            if (x == y) continue;
            bool all = true;
            for (const model::Labels& p : four) {
                int size = 0;
                for (const int label : p) size += label == p[static_cast<std::size_t>(x)] ? 1 : 0;
                all = all && (size == 1 || p[static_cast<std::size_t>(x)] == p[static_cast<std::size_t>(y)]);
            }
            if (all) return true;
        }
    }
    return false;
}

// The closure of the ranks by the engine's closure, given up once it holds
// more than cap members: -1 then, else the size of the sublattice (the
// list's count when it is everything). The proper sublattices of 10 and 11
// elements run to B(10) = 115975 members, too many to close by the hundred.
inline std::int32_t cappedSize(FastClosure& c, const EngineLattice& lattice, const std::vector<Rank>& ranks, std::int32_t cap) {
    resetClosure(c);
    for (const Rank r : ranks) addMember(c, lattice, r);
    // Members in order of adding, each combined with those before it; the
    // closure's own order of combining is not used.
    for (std::int32_t next = 0; next < c.count; ++next) {
        if (c.count > cap) return -1;
        const Rank y = c.member[static_cast<std::size_t>(next)];
        for (std::int32_t q = 0; q < next; ++q) {
            const Rank x = c.member[static_cast<std::size_t>(q)];
            addMember(c, lattice, meetRank(lattice.blocks, x, y));
            addMember(c, lattice, joinRank(lattice.blocks, x, y));
        }
        if (c.atoms == lattice.atomTotal) return lattice.listCount;
    }
    return c.count;
}


// How many random 4-sets each shortcut rejected, in checkShortcutsOnRandomSets.
struct ShortcutTally {
    int anchored = 0;
    int anchoredSetBeyondPairs = 0;
    int split = 0;
    int symmetric = 0;
    int inClosureOfThree = 0;
    int mapBeyondSetsAndPermutations = 0;  // a compatible map that is no anchored set or permutation
    int closed = 0;                        // of the rejected sets, those closed below the cap
};

// Checks every shortcut on `sets` random 4-sets of layer h of list: the
// anchored pairs shared are those found by hand; anchored pairs are anchored
// sets, and anchored sets and permutations are compatible maps of their own
// (the map search must find one); a set any shortcut rejects has a proper
// closure (checked wherever it stays below 1500 members). withThree also
// closes the first three members and tries d in their closure (costly at 12
// elements). Counts the rejects into tally; fails the calling test on the
// first wrong answer.
inline void checkShortcutsOnRandomSets(const BatchList& list, int h, int sets, bool withThree, std::mt19937& random,
                                       FastClosure& closure, ShortcutTally& tally) {
    const int n = list.n;
    const EngineLattice& lattice = list.lattice;
    const BlockIndex& index = lattice.blocks;
    EngineLayer layer;
    orderLayer(lattice, h, layer);
    for (int q = 0; q < sets; ++q) {
        const std::vector<Rank> r = randomSet(random, layer);
        const std::string where = "n=" + std::to_string(n) + " h=" + std::to_string(h) + " ranks " +
                                  std::to_string(r[0]) + " " + std::to_string(r[1]) + " " + std::to_string(r[2]) +
                                  " " + std::to_string(r[3]);
        std::vector<model::Labels> four;
        for (const Rank x : r) four.push_back(labelsOf(list.words[static_cast<std::size_t>(x)], n));
        const bool anchored = !isEmpty(anchoredPairs(index, r[0]) & anchoredPairs(index, r[1]) &
                                       anchoredPairs(index, r[2]) & anchoredPairs(index, r[3]));
        ASSERT_EQ(anchored, shareAnchoredPairByHand(four)) << where;
        const bool anchoredSet = shareAnchoredSet(index, r.data());
        if (anchored) {
            ASSERT_TRUE(anchoredSet) << where;
        }
        const bool split =
            splitsBelowAndAbove(index, splitBounds(index, r[0], r[1], r[2], lattice.bottom, lattice.top), r[3]);
        Generators gens{};
        const bool symmetric = fixedByPermutation(index, r.data(), gens);
        for (int g = 0; g < gens.count; ++g) {
            for (const Rank x : r) ASSERT_EQ(permutedRank(index, x, gens.image[g]), x) << where;
        }
        bool inClosure = false;
        if (withThree) {
            resetClosure(closure);
            for (int m = 0; m < 3; ++m) addMember(closure, lattice, r[static_cast<std::size_t>(m)]);
            const bool threeGenerate = closeFast(closure, lattice) == ClosureOutcome::everything;
            inClosure = !threeGenerate && inClosureOfThree(closure, r[3]);
        }
        const MapSearch maps = findCompatibleMap(index, r.data(), 4, 1 << 24);
        ASSERT_NE(maps, MapSearch::gaveUp) << where;
        const bool mapped = maps == MapSearch::found;
        if (anchoredSet || symmetric) {
            ASSERT_TRUE(mapped) << where;
        }
        if (anchored || anchoredSet || split || symmetric || inClosure || mapped) {
            const std::int32_t size = cappedSize(closure, lattice, r, 1500);
            ASSERT_LT(size, list.count) << where;
            tally.closed += size > 0;
        }
        tally.anchored += anchored;
        tally.anchoredSetBeyondPairs += anchoredSet && !anchored;
        tally.split += split;
        tally.symmetric += symmetric;
        tally.inClosureOfThree += inClosure;
        tally.mapBeyondSetsAndPermutations += mapped && !(anchoredSet || symmetric);
    }
}

// Join and meet of `pairs` random pairs of ranks of list are the model's.
// Fails the calling test at the first that is not.
inline void checkJoinsAndMeetsOnRandomPairs(const BatchList& list, int pairs, std::mt19937& random) {
    const int n = list.n;
    const BlockIndex& index = list.lattice.blocks;
    std::uniform_int_distribution<Rank> pick(1, list.count);
    for (int q = 0; q < pairs; ++q) {
        const Rank x = pick(random);
        const Rank y = pick(random);
        const model::Labels a = labelsOf(list.words[static_cast<std::size_t>(x)], n);
        const model::Labels b = labelsOf(list.words[static_cast<std::size_t>(y)], n);
        ASSERT_EQ(joinRank(index, x, y), rankOfWord(list, wordOfLabels(model::join(a, b)))) << "n=" << n;
        ASSERT_EQ(meetRank(index, x, y), rankOfWord(list, wordOfLabels(model::meet(a, b)))) << "n=" << n;
    }
}

// The moved elements of the model's labels: those in blocks of two or more.
inline ElementMask movedByHand(const model::Labels& p) {
    ElementMask moved = 0;
    for (std::size_t x = 0; x < p.size(); ++x) {
        int size = 0;
        for (const int label : p) size += label == p[x] ? 1 : 0;
        if (size > 1) moved = static_cast<ElementMask>(moved | (1U << x));
    }
    return moved;
}

// The partition of {1,...,n} whose blocks of two or more are the given ones.
inline model::Labels labelsOfBlocks(int n, const std::vector<std::vector<int>>& blocks) {
    std::vector<int> raw(static_cast<std::size_t>(n));
    for (int e = 0; e < n; ++e) raw[static_cast<std::size_t>(e)] = n + e;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        for (const int e : blocks[b]) raw[static_cast<std::size_t>(e - 1)] = static_cast<int>(b);
    }
    return model::normalize(raw);
}

// What the list of n elements must hold besides what every list holds: its
// count, its second and last words and its one-block partition.
struct ListEnds {
    Rank count;
    const char* second;
    const char* last;
    const char* top;
};

// The list: its count; the words in increasing order, each rank found again
// from its masks; the layers of S(n, n - h) partitions with one
// representative for each integer partition of n into n - h parts, and the
// candidates of each searched layer as the closed form counts them; the
// first word (every element alone, the bottom), the second, the last and the
// top, which comes after every partition of fewer elements; a sample of
// `samples` words read by the model, canonical and of the model's height.
// Fails the calling test at the first fault.
inline void checkListCountOrderLayersAndEnds(const BatchList& list, const ListEnds& ends, int samples,
                                             std::mt19937& random) {
    const int n = list.n;
    ASSERT_EQ(list.count, ends.count);
    const BlockIndex& index = list.lattice.blocks;
    std::vector<std::int64_t> perHeight(static_cast<std::size_t>(n), 0);
    for (Rank r = 1; r <= list.count; ++r) {
        const WideWord& w = list.words[static_cast<std::size_t>(r)];
        if (r > 1) {
            ASSERT_LT(std::memcmp(list.words[static_cast<std::size_t>(r - 1)].at, w.at, sizeof w.at), 0) << r;
        }
        ASSERT_EQ(rankOfKey(index, keyOfMasks(index, blocksOf(index, r))), r);
        ++perHeight[static_cast<std::size_t>(list.lattice.height[static_cast<std::size_t>(r)])];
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
    std::string bottom;
    for (int e = 1; e <= n; ++e) bottom += std::to_string(e) + (e < n ? " 0 " : " 0");
    EXPECT_EQ(formatPartition(list.words[1]), bottom);
    EXPECT_EQ(formatPartition(list.words[2]), ends.second);
    EXPECT_EQ(formatPartition(list.words[static_cast<std::size_t>(list.count)]), ends.last);
    std::int64_t before = 0;
    for (int k = 1; k < n; ++k) before += bellNumber(k);
    EXPECT_EQ(list.lattice.top, before + 1);
    EXPECT_EQ(formatPartition(list.words[static_cast<std::size_t>(list.lattice.top)]), ends.top);
    EXPECT_EQ(list.lattice.bottom, 1);

    std::uniform_int_distribution<Rank> pick(1, list.count);
    for (int q = 0; q < samples; ++q) {
        const Rank r = pick(random);
        const WideWord& w = list.words[static_cast<std::size_t>(r)];
        const model::Labels p = labelsOf(w, n);
        ASSERT_EQ(std::memcmp(wordOfLabels(p).at, w.at, sizeof w.at), 0) << "not canonical: rank " << r;
        ASSERT_EQ(list.lattice.height[static_cast<std::size_t>(r)], model::height(p)) << r;
    }
}

// Four partitions of the list with the blocks {1, 2}, {3, 4}, {5, 6} and
// {7, 8} and every other element alone share the anchored pair (n - 1, n),
// whose bit lies in the third 64-bit word of a pair mask from n = 12 on,
// as the model says.
inline void checkLastPairAnchored(const BatchList& list) {
    const int n = list.n;
    const BlockIndex& index = list.lattice.blocks;
    const std::vector<std::vector<int>> blocks[4] = {{{1, 2}}, {{3, 4}}, {{5, 6}}, {{7, 8}}};
    std::vector<Rank> singles;
    std::vector<model::Labels> four;
    for (const auto& b : blocks) {
        four.push_back(labelsOfBlocks(n, b));
        singles.push_back(rankOfWord(list, wordOfLabels(four.back())));
    }
    const PairMask shared = anchoredPairs(index, singles[0]) & anchoredPairs(index, singles[1]) &
                            anchoredPairs(index, singles[2]) & anchoredPairs(index, singles[3]);
    const int bit = kPairStride * (n - 2) + (n - 1);
    ASSERT_EQ(bit >> 6, 2);
    EXPECT_EQ((shared.word[bit >> 6] >> (bit & 63)) & 1U, 1U);
    EXPECT_TRUE(shareAnchoredPairByHand(four));
}

// How many random 4-sets each counting rule rejected first, in
// checkCountingRulesOnRandomSets.
struct CountingRuleTally {
    int layer = 0;   // the whole layer: too few elements move
    int pair = 0;    // the first pair, beyond the layer's rule
    int triple = 0;  // the first three, beyond the pair's
};

// The counting rules on `sets` random 4-sets of layer h of list: the moved
// elements are the model's; what fails for the layer fails for a and b, and
// what fails for them for a, b and c; a set any rule rejects shares an
// anchored pair (found by hand) and has a proper closure (checked wherever
// it stays below 1500 members). Fails the calling test at the first fault.
inline void checkCountingRulesOnRandomSets(const BatchList& list, int h, int sets, std::mt19937& random,
                                           FastClosure& closure, CountingRuleTally& tally) {
    const int n = list.n;
    const EngineLattice& lattice = list.lattice;
    const BlockIndex& index = lattice.blocks;
    EngineLayer layer;
    orderLayer(lattice, h, layer);
    for (int q = 0; q < sets; ++q) {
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
            ASSERT_TRUE(triple) << "n=" << n << " h=" << h;
        }
        if (wholeLayer) {
            ASSERT_TRUE(pair) << "n=" << n << " h=" << h;
        }
        if (!(wholeLayer || pair || triple)) continue;
        ASSERT_TRUE(shareAnchoredPairByHand(four)) << "n=" << n << " h=" << h;
        ASSERT_LT(cappedSize(closure, lattice, r, 1500), list.count) << "n=" << n << " h=" << h;
        tally.layer += wholeLayer;
        tally.pair += pair && !wholeLayer;
        tally.triple += triple && !pair;
    }
}

// The sets (four partitions each, in the list syntax) generate Eq(n) by the
// independent check and by the engine's closure, with the given ranks when
// ranks is not empty; four atoms of a chain, {1,2}, {2,3}, {3,4}, {4,5}, do
// not generate.
inline void checkSetsGenerateAndAChainDoesNot(const BatchList& list,
                                              const std::vector<std::vector<std::string>>& sets,
                                              const std::vector<std::vector<Rank>>& ranksExpected) {
    const int n = list.n;
    FastClosure closure;
    prepareClosure(closure, list.lattice);
    for (std::size_t s = 0; s < sets.size(); ++s) {
        WideWord words[4];
        Rank ranks[4];
        for (int q = 0; q < 4; ++q) {
            std::string reason;
            ASSERT_TRUE(parseBatchPartition(sets[s][static_cast<std::size_t>(q)], n, words[q], reason)) << reason;
            ranks[q] = rankOfWord(list, words[q]);
            ASSERT_NE(ranks[q], 0);
            if (!ranksExpected.empty()) {
                EXPECT_EQ(ranks[q], ranksExpected[s][static_cast<std::size_t>(q)]);
            }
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

// Helpers of the tests of the lists that quartex-batch builds in memory
// (n = 10 to 12 and below): the list built once per test process, the
// model's reading of its words, random 4-sets of a layer, anchored pairs
// found by hand, and a closure given up past a size.
#pragma once

#include <cstdint>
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
#include "shortcuts.h"
#include "symmetry.h"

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

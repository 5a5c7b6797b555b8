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

#include "capacity.h"
#include "enginelattice.h"
#include "fastclosure.h"
#include "memory_list.h"
#include "partition_model.h"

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
    while (c.combined < c.count) {
        if (c.count > cap) return -1;
        const Rank y = c.member[static_cast<std::size_t>(c.combined)];
        for (std::int32_t q = 0; q < c.combined; ++q) {
            const Rank x = c.member[static_cast<std::size_t>(q)];
            addMember(c, lattice, meetRank(lattice.blocks, x, y));
            addMember(c, lattice, joinRank(lattice.blocks, x, y));
        }
        ++c.combined;
        if (c.atoms == lattice.atomTotal) return lattice.listCount;
    }
    return c.count;
}


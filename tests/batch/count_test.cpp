// The count command's engine mode against a plain count: every 4-subset of
// the layer closed in full, without any shortcut (the independent closure
// of verify.h for n <= 5; for n = 6, where that takes minutes, the engine's
// bare closure of the three first members with the fourth added), and the orbits of the generating ones formed by joining each set
// to its images under two permutations that generate S_n (a transposition
// and an n-cycle), without the engine's least-image test or its stabilisers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "counting.h"
#include "engine.h"
#include "engine_lattice.h"
#include "fast_closure.h"
#include "layer_view.h"
#include "memory_list.h"
#include "orbits.h"
#include "proper_library.h"
#include "symmetry.h"
#include "verify.h"

namespace {

// The counts of one layer, in the terms the tally keeps.
struct PlainCounts {
    std::int64_t sets = 0;
    std::int64_t orbits = 0;
    std::map<std::int64_t, std::int64_t> orbitsBySize;
    std::map<std::array<LayerPosition, 4>, WideCount> byType;  // by the members' type representatives
    std::array<LayerPosition, 4> first{};                         // the least generating candidate
};

LayerPosition findRoot(std::vector<LayerPosition>& parent, LayerPosition q) {
    while (parent[static_cast<std::size_t>(q)] != q) q = parent[static_cast<std::size_t>(q)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(q)])];
    return q;
}

PlainCounts plainCount(const BatchList& list, const EngineLayer& layer, const std::vector<LayerPosition>& typeRep) {
    const std::int32_t L = layer.L;
    const std::int32_t n = list.n;
    std::vector<std::array<LayerPosition, 4>> sets;
    PlainCounts counts;
    const auto closure = std::make_unique<FastClosure>();
    prepareClosure(*closure, list.lattice);
    std::vector<LayerPosition> rankPosition(static_cast<std::size_t>(list.count) + 1, 0);
    for (LayerPosition q = 1; q <= L; ++q) rankPosition[static_cast<std::size_t>(layer.ranks[static_cast<std::size_t>(q)])] = q;
    std::vector<std::uint32_t> covered(static_cast<std::size_t>(L) + 1, 0);  // position -> stamp of the (i, j, k) whose sublattice holds it
    std::uint32_t stamp = 0;
    bool haveFirst = false;
    for (LayerPosition i = 1; i <= L; ++i) {
        for (LayerPosition j = i + 1; j <= L; ++j) {
            for (LayerPosition k = j + 1; k <= L; ++k) {
                // n = 6: [a, b, c, d] closed as [a, b, c] closed with d added.
                ClosureMark mark3{};
                bool threeGenerate = false;
                if (n == 6) {
                    resetClosure(*closure);
                    for (const LayerPosition q : {i, j, k}) addMember(*closure, list.lattice, layer.ranks[static_cast<std::size_t>(q)]);
                    threeGenerate = closeFast(*closure, list.lattice) == ClosureOutcome::everything;
                    mark3 = markClosure(*closure);
                    ++stamp;
                }
                for (LayerPosition l = k + 1; l <= L; ++l) {
                    bool generates = threeGenerate;
                    if (n <= 5) {
                        const LayerPosition s[4] = {i, j, k, l};
                        WideWord words[4];
                        for (int q = 0; q < 4; ++q) words[q] = list.words[static_cast<std::size_t>(layer.ranks[static_cast<std::size_t>(s[q])])];
                        generates = generatesByWords(words, 4, n);
                    } else if (!threeGenerate && covered[static_cast<std::size_t>(l)] != stamp) {
                        addMember(*closure, list.lattice, layer.ranks[static_cast<std::size_t>(l)]);
                        generates = closeFast(*closure, list.lattice) == ClosureOutcome::everything;
                        // Closure is monotone: a later fourth member inside
                        // the proper [a, b, c, d] (or inside [a, b, c]) gives
                        // a subset of it.
                        if (!generates) {
                            for (std::int32_t q = 0; q < closure->count; ++q) {
                                covered[static_cast<std::size_t>(rankPosition[static_cast<std::size_t>(closure->member[static_cast<std::size_t>(q)])])] = stamp;
                            }
                        }
                        truncateClosure(*closure, mark3);
                    }
                    if (!generates) continue;
                    sets.push_back({i, j, k, l});
                    // Sets are met in lexicographic order; the first with
                    // i among the representatives is the first candidate.
                    if (!haveFirst && i <= layer.R) {
                        haveFirst = true;
                        counts.first = {i, j, k, l};
                    }
                }
            }
        }
    }
    counts.sets = static_cast<std::int64_t>(sets.size());
    std::map<std::array<LayerPosition, 4>, LayerPosition> index;
    for (std::size_t q = 0; q < sets.size(); ++q) index[sets[q]] = static_cast<LayerPosition>(q);
    std::uint8_t generators[2][kEngineMaxN];
    for (int x = 0; x < n; ++x) {
        generators[0][x] = static_cast<std::uint8_t>(x);
        generators[1][x] = static_cast<std::uint8_t>((x + 1) % n);
    }
    std::swap(generators[0][0], generators[0][1]);
    std::vector<LayerPosition> parent(sets.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (std::size_t q = 0; q < sets.size(); ++q) {
        for (const auto& g : generators) {
            std::array<LayerPosition, 4> image{};
            for (int m = 0; m < 4; ++m) {
                const Rank r = layer.ranks[static_cast<std::size_t>(sets[q][static_cast<std::size_t>(m)])];
                image[static_cast<std::size_t>(m)] = rankPosition[static_cast<std::size_t>(permutedRank(list.lattice.blocks, r, g))];
            }
            std::sort(image.begin(), image.end());
            const auto found = index.find(image);
            EXPECT_NE(found, index.end()) << "an image of a generating set does not generate";
            if (found == index.end()) continue;
            const LayerPosition a = findRoot(parent, static_cast<LayerPosition>(q));
            const LayerPosition b = findRoot(parent, found->second);
            parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
        }
    }
    std::map<LayerPosition, std::int64_t> sizes;
    for (std::size_t q = 0; q < sets.size(); ++q) ++sizes[findRoot(parent, static_cast<LayerPosition>(q))];
    for (const auto& [root, size] : sizes) {
        ++counts.orbits;
        ++counts.orbitsBySize[size];
        std::array<LayerPosition, 4> types{};
        for (int m = 0; m < 4; ++m) types[static_cast<std::size_t>(m)] = typeRep[static_cast<std::size_t>(sets[static_cast<std::size_t>(root)][static_cast<std::size_t>(m)])];
        std::sort(types.begin(), types.end());
        ++counts.byType[types];
    }
    return counts;
}

// The type representative of each layer position: the one of positions
// 1..R with the same block sizes.
std::vector<LayerPosition> typeRepresentatives(const EngineLattice& lattice, const EngineLayer& layer) {
    std::vector<LayerPosition> rep(static_cast<std::size_t>(layer.L) + 1, 0);
    for (LayerPosition q = 1; q <= layer.L; ++q) {
        std::int32_t sizes[kEngineMaxN + 1] = {};
        blockSizesOf(lattice, layer.ranks[static_cast<std::size_t>(q)], sizes);
        for (LayerPosition t = 1; t <= layer.R && rep[static_cast<std::size_t>(q)] == 0; ++t) {
            std::int32_t other[kEngineMaxN + 1] = {};
            blockSizesOf(lattice, layer.ranks[static_cast<std::size_t>(t)], other);
            if (std::equal(sizes, sizes + kEngineMaxN + 1, other)) rep[static_cast<std::size_t>(q)] = t;
        }
    }
    return rep;
}

CountTally engineCount(const BatchList& list, const EngineLayer& layer, std::int32_t h, int threads) {
    CountTally tally;
    SearchRequest request{h, threads, nullptr, nullptr, nullptr, SearchPoint{1, 2, 3}, &list.lattice, &layer};
    request.count = &tally;
    const SearchOutcome outcome = runSearchEngine(request);
    EXPECT_EQ(outcome.verdict, SearchVerdict::none);
    EXPECT_EQ(outcome.rejected, layerCandidates(layer.L, layer.R)) << "every candidate is decided";
    return tally;
}

// One layer of n = 4, 5 or 6: sets, orbits, orbit sizes, types and the
// first set equal the plain count's, with one thread and with two, and the
// orbit sizes add up to the sets.
struct Layer {
    std::int32_t n;
    std::int32_t h;
};

void PrintTo(const Layer& layer, std::ostream* out) { *out << "n = " << layer.n << ", h = " << layer.h; }

class CountTest : public ::testing::TestWithParam<Layer> {};

TEST_P(CountTest, EqualsThePlainCount) {
    const std::int32_t n = GetParam().n;
    const std::int32_t h = GetParam().h;
    const auto list = std::make_unique<BatchList>();
    std::string fault;
    ASSERT_TRUE(buildBatchList(n, *list, fault)) << fault;
    EngineLayer layer;
    orderLayer(list->lattice, h, layer);
    const std::vector<LayerPosition> typeRep = typeRepresentatives(list->lattice, layer);
    const PlainCounts plain = plainCount(*list, layer, typeRep);
    for (const int threads : {1, 2}) {
        const CountTally tally = engineCount(*list, layer, h, threads);
        EXPECT_EQ(tally.sets, plain.sets);
        EXPECT_EQ(tally.orbits, plain.orbits);
        std::map<std::int64_t, std::int64_t> bySize;
        std::int64_t sum = 0;
        for (int k = 1; k < kStabiliserOrders; ++k) {
            if (tally.byStabiliser[k] == 0) continue;
            EXPECT_EQ(24 % k, 0) << "a set stabiliser of order " << k;
            bySize[factorial(n) / k] += tally.byStabiliser[k];
            sum += factorial(n) / k * tally.byStabiliser[k];
        }
        EXPECT_EQ(bySize, plain.orbitsBySize);
        EXPECT_EQ(sum, tally.sets) << "orbit-stabiliser";
        EXPECT_EQ(tally.byType, plain.byType);
        EXPECT_EQ(tally.hasFirst, plain.sets > 0);
        if (tally.hasFirst) {
            EXPECT_EQ((std::array<LayerPosition, 4>{tally.first[0], tally.first[1], tally.first[2], tally.first[3]}),
                      plain.first);
        }
    }
}

// Every height of n = 4 to 6 (n = 6 h = 3, 2.5 million closures, takes
// about a minute).
INSTANTIATE_TEST_SUITE_P(EveryHeight, CountTest,
                         ::testing::Values(Layer{4, 1}, Layer{4, 2}, Layer{5, 1}, Layer{5, 2}, Layer{5, 3}, Layer{6, 1},
                                           Layer{6, 2}, Layer{6, 3}, Layer{6, 4}),
                         [](const ::testing::TestParamInfo<Layer>& info) {
                             return "n" + std::to_string(info.param.n) + "h" + std::to_string(info.param.h);
                         });

}  // namespace

namespace {

// The least-image test against every permutation of {1,...,n}: for each set
// of t = 2, 3 and 4 positions of a layer, isLeastOfOrbit says yes exactly
// when no permutation maps the set onto a lexicographically smaller sorted
// tuple; and the first three members of every least 4-set (the first two of
// every least 3-set) are a least set themselves, the fact that lets a count
// reject a pair or a triple with all of its candidates.
struct OrbitLayer {
    std::int32_t n;
    std::int32_t h;
    int largestSet;  // sets of 2 up to this many members are tried
};

void PrintTo(const OrbitLayer& layer, std::ostream* out) { *out << "n = " << layer.n << ", h = " << layer.h; }

class LeastImageTest : public ::testing::TestWithParam<OrbitLayer> {};

TEST_P(LeastImageTest, AgreesWithEveryPermutation) {
    const std::int32_t n = GetParam().n;
    const auto list = std::make_unique<BatchList>();
    std::string fault;
    ASSERT_TRUE(buildBatchList(n, *list, fault)) << fault;
    EngineLayer layer;
    orderLayer(list->lattice, GetParam().h, layer);
    LayerView view;
    prepareView(view, list->lattice, layer);
    const LayerPosition L = layer.L;
    // image[p][q]: the position of the image of position q under permutation p.
    std::vector<std::vector<LayerPosition>> image;
    std::uint8_t perm[kEngineMaxN];
    std::iota(perm, perm + n, 0);
    do {
        std::vector<LayerPosition> row(static_cast<std::size_t>(L) + 1, 0);
        for (LayerPosition q = 1; q <= L; ++q) {
            row[static_cast<std::size_t>(q)] = view.rankPosition[static_cast<std::size_t>(permutedRank(list->lattice.blocks, layer.ranks[static_cast<std::size_t>(q)], perm))];
        }
        image.push_back(std::move(row));
    } while (std::next_permutation(perm, perm + n));
    OrbitScratch scratch;
    prepareOrbitScratch(scratch, L);
    const auto leastByEveryPermutation = [&](const LayerPosition* s, int t) {
        for (const auto& row : image) {
            LayerPosition u[4];
            for (int q = 0; q < t; ++q) u[q] = row[static_cast<std::size_t>(s[q])];
            std::sort(u, u + t);
            if (std::lexicographical_compare(u, u + t, s, s + t)) return false;
        }
        return true;
    };
    std::int64_t least[5] = {};
    // All t-sets, as the first t entries of s, through an odometer.
    for (int t = 2; t <= GetParam().largestSet; ++t) {
        LayerPosition s[4] = {1, 2, 3, 4};
        while (true) {
            const bool expected = leastByEveryPermutation(s, t);
            ASSERT_EQ(isLeastOfOrbit(view, scratch, s, t), expected)
                << "the set " << s[0] << ", " << s[1] << (t > 2 ? ", " + std::to_string(s[2]) : "")
                << (t > 3 ? ", " + std::to_string(s[3]) : "");
            if (expected) {
                ++least[t];
                if (t > 2) {
                    EXPECT_TRUE(leastByEveryPermutation(s, t - 1)) << "a least set whose first members are not";
                }
            }
            int q = t - 1;
            while (q >= 0 && s[q] == L - (t - 1 - q)) --q;
            if (q < 0) break;
            ++s[q];
            for (int m = q + 1; m < t; ++m) s[m] = s[m - 1] + 1;
        }
    }
    EXPECT_GT(least[2], 0);
}

// Every height of n = 5 and n = 6 that has 4-sets but the first of n = 6
// (its 15 atoms are one orbit), sets of 2 to 4.
INSTANTIATE_TEST_SUITE_P(SmallLayers, LeastImageTest,
                         ::testing::Values(OrbitLayer{5, 1, 4}, OrbitLayer{5, 2, 4}, OrbitLayer{5, 3, 4},
                                           OrbitLayer{6, 2, 4}, OrbitLayer{6, 3, 4}, OrbitLayer{6, 4, 4}),
                         [](const ::testing::TestParamInfo<OrbitLayer>& info) {
                             return "n" + std::to_string(info.param.n) + "h" + std::to_string(info.param.h);
                         });

}  // namespace

namespace {

// The library of proper sublattices against the closure, at n = 6: every
// candidate of a first member that it holds is proper by a closure of its
// own, and it does hold some that no remembered sublattice holds as it is
// (only an image under a permutation fixing the first member does). Every
// proper closure goes in, and the library keeps 64, so its oldest
// sublattices are replaced along the way.
TEST(ProperLibraryTest, HoldsOnlyProperCandidatesAndFindsImages) {
    const std::int32_t n = 6;
    const std::int32_t h = 3;
    const auto list = std::make_unique<BatchList>();
    std::string fault;
    ASSERT_TRUE(buildBatchList(n, *list, fault)) << fault;
    EngineLayer layer;
    orderLayer(list->lattice, h, layer);
    LayerView view;
    prepareView(view, list->lattice, layer);
    const auto closure = std::make_unique<FastClosure>();
    prepareClosure(*closure, list->lattice);
    ProperLibrary library;
    prepareProperLibrary(library, view, 64);
    std::vector<std::vector<std::uint64_t>> added;  // the sublattices as they are, by rank
    std::int64_t held = 0;
    std::int64_t heldOnlyAsImage = 0;
    std::int64_t mostAdded = 0;
    const LayerPosition L = view.L;
    for (LayerPosition i = 1; i <= 2; ++i) {
        properLibraryFor(library, view, i);
        added.clear();
        std::int64_t addedCount = 0;
        for (LayerPosition j = i + 1; j <= L; ++j) {
            for (LayerPosition k = j + 1; k <= L; ++k) {
                for (LayerPosition l = k + 1; l <= L; ++l) {
                    const Rank four[4] = {view.ranks[i], view.ranks[j], view.ranks[k], view.ranks[l]};
                    const bool holds = properLibraryHolds(library, view, j, k, l);
                    const std::int32_t size = sublatticeSize(*closure, list->lattice, four, 4);
                    if (holds) {
                        ASSERT_LT(size, list->count) << "positions " << i << " " << j << " " << k << " " << l;
                        ++held;
                        const bool asItIs = std::any_of(added.begin(), added.end(), [&](const std::vector<std::uint64_t>& bits) {
                            return std::all_of(four + 1, four + 4, [&](Rank r) { return ((bits[static_cast<std::size_t>(r >> 6)] >> (r & 63)) & 1U) != 0; });
                        });
                        heldOnlyAsImage += asItIs ? 0 : 1;
                    } else if (size < list->count) {
                        addProperSublattice(library, view, closure->member.data(), closure->count);
                        ++addedCount;
                        std::vector<std::uint64_t> bits(static_cast<std::size_t>(list->count) / 64 + 1, 0);
                        for (std::int32_t q = 0; q < closure->count; ++q) {
                            const Rank r = closure->member[static_cast<std::size_t>(q)];
                            bits[static_cast<std::size_t>(r >> 6)] |= std::uint64_t{1} << (r & 63);
                        }
                        added.push_back(std::move(bits));
                    }
                }
            }
        }
        mostAdded = std::max(mostAdded, addedCount);
    }
    EXPECT_GT(mostAdded, library.capacity);
    EXPECT_GT(held, 0);
    EXPECT_GT(heldOnlyAsImage, 0);
}

}  // namespace

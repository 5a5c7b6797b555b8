// The list-free path of question (a) (free/ and batch/free_*): its joins
// and meets against plain ones, its verdicts against the list's closure at
// n = 5 to 8 (every 4-set of small layers, random sets), every certificate
// and witness through the independent check, the check refusing faulty
// ones, and the budgets.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fast_closure.h"
#include "free_check.h"
#include "free_command.h"
#include "free_set.h"
#include "free_decision.h"
#include "memory_list.h"
#include "partition_text.h"

namespace {

using Labels = std::vector<Label>;

Labels labelsOfWord(const WideWord& word, int n) {
    Labels out(static_cast<std::size_t>(n));
    int block = 0;
    for (int p = 0; p < kEngineWordLength && word.at[p] != 0; ++p) {
        if (word.at[p] == 1) {
            ++block;
        } else {
            out[static_cast<std::size_t>(word.at[p] - 2)] = static_cast<Label>(block);
        }
    }
    return out;
}

Labels parsed(const std::string& text, int n) {
    Labels out(static_cast<std::size_t>(n));
    std::string reason;
    EXPECT_TRUE(parsePartitionLabels(text, n, out.data(), reason)) << reason;
    return out;
}

// A random partition: each element joins one of the earlier blocks or opens
// a new one, with chances that give all heights.
Labels randomPartition(std::mt19937_64& rng, int n) {
    Labels p(static_cast<std::size_t>(n));
    const double open = std::uniform_real_distribution<double>(0.05, 0.95)(rng);
    int blocks = 0;
    for (int x = 0; x < n; ++x) {
        if (blocks == 0 || std::bernoulli_distribution(open)(rng)) {
            p[static_cast<std::size_t>(x)] = static_cast<Label>(blocks++);
        } else {
            p[static_cast<std::size_t>(x)] = static_cast<Label>(std::uniform_int_distribution<int>(0, blocks - 1)(rng));
        }
    }
    canonicalize(p.data(), n);
    return p;
}

// A random partition of height h: h merges of two random blocks.
Labels randomOfHeight(std::mt19937_64& rng, int n, int h) {
    Labels p(static_cast<std::size_t>(n));
    for (int x = 0; x < n; ++x) p[static_cast<std::size_t>(x)] = static_cast<Label>(x);
    for (int blocks = n; blocks > n - h; --blocks) {
        const int a = std::uniform_int_distribution<int>(0, blocks - 1)(rng);
        int b = std::uniform_int_distribution<int>(0, blocks - 2)(rng);
        if (b >= a) ++b;
        // Block b goes into block a; the last block takes b's number.
        for (Label& l : p) {
            if (l == b) l = static_cast<Label>(a);
        }
        for (Label& l : p) {
            if (l == blocks - 1) l = static_cast<Label>(b == blocks - 1 ? a : b);
        }
    }
    canonicalize(p.data(), n);
    return p;
}

std::vector<PlainPartition> plain(const std::vector<Labels>& four) {
    std::vector<PlainPartition> out;
    for (const Labels& p : four) out.emplace_back(p.begin(), p.end());
    return out;
}

// A plain join and meet on sets of blocks, for the operations' test.
std::set<std::set<int>> blocksOf(const Label* p, int n) {
    std::vector<std::set<int>> b(static_cast<std::size_t>(n));
    for (int x = 0; x < n; ++x) b[p[x]].insert(x);
    std::set<std::set<int>> out;
    for (const auto& s : b) {
        if (!s.empty()) out.insert(s);
    }
    return out;
}

struct Decided {
    FreeAnswer answer;
    std::string fault;  // of the independent check, "" when it passed
};

// Decides four and checks its certificate or witness independently.
Decided decideAndCheck(FreeStore& store, const std::vector<Labels>& four, int n,
                       const FreeSettings& settings = defaultFreeSettings()) {
    const Label* given[4] = {four[0].data(), four[1].data(), four[2].data(), four[3].data()};
    Decided d{decideFree(store, n, given, settings), ""};
    if (d.answer.verdict == FreeVerdict::yes) {
        FreeCertificate certificate;
        freeCertificate(store, d.answer, certificate);
        d.fault = checkFreeCertificate(plain(four), certificate);
    } else if (d.answer.verdict == FreeVerdict::no) {
        std::vector<PlainPartition> members;
        if (d.answer.witness.kind == FreeWitnessKind::closure) {
            for (std::uint32_t m = 0; m < store.count; ++m) {
                members.emplace_back(memberLabels(store, m), memberLabels(store, m) + n);
            }
        }
        d.fault = checkFreeWitness(plain(four), d.answer.witness, members);
    }
    return d;
}

TEST(FreeOperations, JoinMeetAndOrderAgreeWithPlainBlocks) {
    std::mt19937_64 rng(7);
    FreeScratch s;
    prepareScratch(s);
    for (const int n : {4, 9, 13, 31, 64}) {
        for (int t = 0; t < 300; ++t) {
            const Labels a = randomPartition(rng, n);
            const Labels b = randomPartition(rng, n);
            Labels meet(static_cast<std::size_t>(n));
            Labels join(static_cast<std::size_t>(n));
            freeMeet(s, a.data(), b.data(), meet.data(), n);
            freeJoin(s, a.data(), b.data(), join.data(), n);
            // The meet's blocks are the nonempty intersections.
            std::set<std::set<int>> intersections;
            for (const auto& x : blocksOf(a.data(), n)) {
                for (const auto& y : blocksOf(b.data(), n)) {
                    std::set<int> both;
                    std::set_intersection(x.begin(), x.end(), y.begin(), y.end(), std::inserter(both, both.end()));
                    if (!both.empty()) intersections.insert(both);
                }
            }
            EXPECT_EQ(blocksOf(meet.data(), n), intersections);
            // The join is above both, and it is the least such: each of its
            // blocks is connected through blocks of a and b (a union-find
            // over the blocks in set form gives the same partition).
            EXPECT_TRUE(freeBelow(s, a.data(), join.data(), n));
            EXPECT_TRUE(freeBelow(s, b.data(), join.data(), n));
            EXPECT_TRUE(freeBelow(s, meet.data(), a.data(), n));
            std::vector<std::set<int>> merged;
            for (const auto& blocks : {blocksOf(a.data(), n), blocksOf(b.data(), n)}) {
                for (std::set<int> block : blocks) {
                    for (auto it = merged.begin(); it != merged.end();) {
                        std::set<int> both;
                        std::set_intersection(it->begin(), it->end(), block.begin(), block.end(),
                                              std::inserter(both, both.end()));
                        if (both.empty()) {
                            ++it;
                        } else {
                            block.insert(it->begin(), it->end());
                            it = merged.erase(it);
                        }
                    }
                    merged.push_back(block);
                }
            }
            EXPECT_EQ(blocksOf(join.data(), n), std::set<std::set<int>>(merged.begin(), merged.end()));
            // Canonical labels: equal partitions give equal arrays.
            Labels copy = join;
            canonicalize(copy.data(), n);
            EXPECT_EQ(copy, join);
        }
    }
}

// The list's verdict (the fast closure) against the list-free one, with
// every certificate and witness checked; sizes agree when the closure
// listed the sublattice.
class FreeAgainstList : public ::testing::Test {
protected:
    // Returns the number of YES.
    static std::int64_t compare(int n, const std::vector<std::vector<Labels>>& sets) {
        auto list = std::make_unique<BatchList>();
        std::string fault;
        EXPECT_TRUE(buildBatchList(n, *list, fault)) << fault;
        auto closure = std::make_unique<FastClosure>();
        prepareClosure(*closure, list->lattice);
        auto store = std::make_unique<FreeStore>();
        std::int64_t yes = 0;
        for (const auto& four : sets) {
            Rank ranks[4];
            for (int q = 0; q < 4; ++q) {
                WideWord word{};
                std::string reason;
                EXPECT_TRUE(parseBatchPartition(freePartitionText(four[static_cast<std::size_t>(q)].data(), n), n,
                                                word, reason));
                ranks[q] = rankOfWord(*list, word);
            }
            const std::int32_t size = sublatticeSize(*closure, list->lattice, ranks, 4);
            const Decided d = decideAndCheck(*store, four, n);
            EXPECT_NE(d.answer.verdict, FreeVerdict::unknown) << "n = " << n;
            EXPECT_EQ(d.answer.verdict == FreeVerdict::yes, size == list->count)
                << "n = " << n << ", " << freePartitionText(four[0].data(), n) << " ; "
                << freePartitionText(four[1].data(), n) << " ; " << freePartitionText(four[2].data(), n) << " ; "
                << freePartitionText(four[3].data(), n);
            EXPECT_EQ(d.fault, "");
            if (d.answer.witness.kind == FreeWitnessKind::closure) {
                EXPECT_EQ(static_cast<std::int32_t>(store->count), size);
            }
            yes += d.answer.verdict == FreeVerdict::yes ? 1 : 0;
            ++byMethod[static_cast<int>(d.answer.method)];
        }
        return yes;
    }
    static inline std::int64_t byMethod[8] = {};
};

// Every 4-set of the partitions of height 2 of n = 5 (25 partitions), of
// the first 10 of height 3 of n = 5 and of the first 30 of height 3 of
// n = 6; some generate.
TEST_F(FreeAgainstList, EverySetOfSmallLayers) {
    std::int64_t yes = 0;
    for (const auto& [n, h, first] : std::vector<std::tuple<int, int, int>>{{5, 2, 25}, {5, 3, 10}, {6, 3, 30}}) {
        auto list = std::make_unique<BatchList>();
        std::string fault;
        ASSERT_TRUE(buildBatchList(n, *list, fault)) << fault;
        std::vector<Labels> layer;
        for (Rank r = 1; r <= list->count; ++r) {
            if (list->lattice.height[static_cast<std::size_t>(r)] == h) {
                layer.push_back(labelsOfWord(list->words[static_cast<std::size_t>(r)], n));
            }
        }
        if (static_cast<int>(layer.size()) > first) layer.resize(static_cast<std::size_t>(first));
        std::vector<std::vector<Labels>> sets;
        const std::size_t L = layer.size();
        for (std::size_t i = 0; i < L; ++i)
            for (std::size_t j = i + 1; j < L; ++j)
                for (std::size_t k = j + 1; k < L; ++k)
                    for (std::size_t l = k + 1; l < L; ++l) sets.push_back({layer[i], layer[j], layer[k], layer[l]});
        yes += compare(n, sets);
    }
    EXPECT_GT(yes, 0);
}

// Random sets, and random sets of one height (the horizontal sets the
// searches look at, where more generate).
TEST_F(FreeAgainstList, RandomSetsOfFiveToEight) {
    std::mt19937_64 rng(2027);
    for (int n = 5; n <= 8; ++n) {
        std::vector<std::vector<Labels>> sets;
        while (sets.size() < 3000) {
            std::vector<Labels> four;
            const int h = sets.size() % 2 == 0 ? 0 : std::uniform_int_distribution<int>(2, n - 2)(rng);
            for (int q = 0; q < 4; ++q) four.push_back(h == 0 ? randomPartition(rng, n) : randomOfHeight(rng, n, h));
            std::set<Labels> distinct(four.begin(), four.end());
            if (distinct.size() == 4) sets.push_back(four);
        }
        EXPECT_GT(compare(n, sets), 0) << "n = " << n;
    }
    // Every way to decide was taken by some set.
    for (const FreeMethod m : {FreeMethod::join, FreeMethod::pair, FreeMethod::anchored, FreeMethod::split,
                               FreeMethod::map, FreeMethod::descent, FreeMethod::closure}) {
        EXPECT_GT(byMethod[static_cast<int>(m)], 0) << freeMethodName(m);
    }
}

// The generating sets of the stored results (results/README.md) at n = 8 to 12, and a
// construction for all n: each decided YES with a checked certificate.
TEST(FreeDecision, KnownGeneratingSetsAreCertified) {
    const std::vector<std::pair<int, std::vector<std::string>>> sets = {
        {12, {"1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 9 10 11 12 0", "1 0 2 0 3 0 4 5 8 0 6 9 0 7 10 0 11 0 12 0",
              "1 2 4 0 3 11 0 5 0 6 7 0 8 0 9 0 10 0 12 0", "1 3 6 0 2 12 0 4 0 5 7 0 8 0 9 0 10 0 11 0"}},
        {4, {"1 0 2 3 4 0", "12|34", "123|4", "13|24"}},
    };
    auto store = std::make_unique<FreeStore>();
    for (const auto& [n, texts] : sets) {
        std::vector<Labels> four;
        for (const std::string& t : texts) four.push_back(parsed(t, n));
        const Decided d = decideAndCheck(*store, four, n);
        EXPECT_EQ(d.answer.verdict, FreeVerdict::yes) << "n = " << n;
        EXPECT_EQ(d.fault, "");
    }
}

// The witnesses that need no closure, one case each, and their checks.
TEST(FreeDecision, QuickWitnessesOfEachKind) {
    struct Case {
        int n;
        std::vector<std::string> four;
        FreeMethod method;
    };
    const std::vector<Case> cases = {
        {6, {"1,2|3,4", "2,3", "1,4", "3,4|5"}, FreeMethod::join},              // 6 alone in all: the join misses it
        {5, {"1,2|3,4,5", "1,2,3|4", "1,2,5", "1,2|3,5"}, FreeMethod::pair},     // 1 ~ 2 in all four
        {5, {"1,2|3,4", "1,2|3,5", "2,4,5", "1,2,3|4,5"}, FreeMethod::anchored},  // 1 alone or with 2
        {4, {"12|34", "13|24", "123|4", "134|2"}, FreeMethod::split},  // a below a, the rest above 13
    };
    auto store = std::make_unique<FreeStore>();
    for (const Case& c : cases) {
        std::vector<Labels> four;
        for (const std::string& t : c.four) four.push_back(parsed(t, c.n));
        const Decided d = decideAndCheck(*store, four, c.n);
        EXPECT_EQ(d.answer.verdict, FreeVerdict::no) << freeMethodName(c.method);
        EXPECT_EQ(d.answer.method, c.method) << freeMethodName(d.answer.method);
        EXPECT_EQ(d.fault, "");
    }
}

// The independent check refuses witnesses whose hypothesis fails.
TEST(FreeCheck, RefusesFaultyWitnesses) {
    const int n = 5;
    const std::vector<Labels> four = {parsed("1,2|3,4", n), parsed("2,3|4,5", n), parsed("1,5", n),
                                      parsed("1,3|2,5", n)};
    const auto fourPlain = plain(four);
    FreeWitness w{};
    w.kind = FreeWitnessKind::join;
    EXPECT_NE(checkFreeWitness(fourPlain, w, {}), "");  // the join is the top
    w.kind = FreeWitnessKind::pair;
    w.x = 0;
    w.y = 1;
    EXPECT_NE(checkFreeWitness(fourPlain, w, {}), "");  // 1 and 2 are apart in c
    w.kind = FreeWitnessKind::anchored;
    EXPECT_NE(checkFreeWitness(fourPlain, w, {}), "");  // 1 is with 5 in c
    w.kind = FreeWitnessKind::map;
    for (int x = 0; x < n; ++x) w.map[x] = static_cast<Label>(x);
    EXPECT_NE(checkFreeWitness(fourPlain, w, {}), "");  // the identity
    for (int x = 0; x < n; ++x) w.map[x] = 2;
    EXPECT_NE(checkFreeWitness(fourPlain, w, {}), "");  // a constant
    w.map[0] = 1;
    EXPECT_NE(checkFreeWitness(fourPlain, w, {}), "");  // sends {1,2} of a to {2,3}: apart in a
    w.kind = FreeWitnessKind::split;
    w.part = 1;
    EXPECT_NE(checkFreeWitness(fourPlain, w, {}), "");  // the meet of b, c, d is the bottom
    w.kind = FreeWitnessKind::closure;
    std::vector<PlainPartition> members = fourPlain;
    EXPECT_NE(checkFreeWitness(fourPlain, w, members), "");  // not closed
    members.pop_back();
    EXPECT_NE(checkFreeWitness(fourPlain, w, members), "");  // d not listed
}

TEST(FreeCheck, RefusesAFaultyCertificate) {
    const int n = 4;
    std::vector<Labels> four = {parsed("1 0 2 3 4 0", n), parsed("12|34", n), parsed("123|4", n), parsed("13|24", n)};
    auto store = std::make_unique<FreeStore>();
    const Label* given[4] = {four[0].data(), four[1].data(), four[2].data(), four[3].data()};
    const FreeAnswer answer = decideFree(*store, n, given, defaultFreeSettings());
    ASSERT_EQ(answer.verdict, FreeVerdict::yes);
    FreeCertificate certificate;
    freeCertificate(*store, answer, certificate);
    ASSERT_EQ(checkFreeCertificate(plain(four), certificate), "");
    FreeCertificate wrongOp = certificate;
    wrongOp.steps[0].op = wrongOp.steps[0].op == FreeOp::join ? FreeOp::meet : FreeOp::join;
    EXPECT_NE(checkFreeCertificate(plain(four), wrongOp), "");
    FreeCertificate noAtom = certificate;
    noAtom.atomNode[0 * n + 1] = 0;  // a is no atom
    EXPECT_NE(checkFreeCertificate(plain(four), noAtom), "");
    FreeCertificate later = certificate;
    later.steps[0].left = 4;  // its own node
    EXPECT_NE(checkFreeCertificate(plain(four), later), "");
}

// A generating set of n = 12 past each budget: UNKNOWN with that budget, or
// INTERRUPTED by the stop flag.
TEST(FreeDecision, BudgetsGiveUnknown) {
    const int n = 12;
    std::vector<Labels> four;
    for (const char* t : {"1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 9 10 11 12 0", "1 0 2 0 3 0 4 5 8 0 6 9 0 7 10 0 11 0 12 0",
                          "1 2 4 0 3 11 0 5 0 6 7 0 8 0 9 0 10 0 12 0", "1 3 6 0 2 12 0 4 0 5 7 0 8 0 9 0 10 0 11 0"}) {
        four.push_back(parsed(t, n));
    }
    auto store = std::make_unique<FreeStore>();
    FreeSettings past = defaultFreeSettings();
    past.budget.timed = true;
    past.budget.deadline = std::chrono::steady_clock::now();
    Decided d = decideAndCheck(*store, four, n, past);
    EXPECT_EQ(d.answer.verdict, FreeVerdict::unknown);
    EXPECT_EQ(d.answer.stop, FreeStop::seconds);
    FreeSettings small = defaultFreeSettings();
    small.budget.memoryBytes = 4096;
    d = decideAndCheck(*store, four, n, small);
    EXPECT_EQ(d.answer.verdict, FreeVerdict::unknown);
    EXPECT_EQ(d.answer.stop, FreeStop::memory);
    std::atomic<bool> stop{true};
    FreeSettings stopped = defaultFreeSettings();
    stopped.budget.stop = &stop;
    d = decideAndCheck(*store, four, n, stopped);
    EXPECT_EQ(d.answer.verdict, FreeVerdict::interrupted);
}

}  // namespace

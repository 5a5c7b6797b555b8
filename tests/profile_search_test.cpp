// The search and the count of a height profile (engine/profile_search.h)
// against a brute force: the candidates of the documented order enumerated
// one by one and closed by the plain closure of the dialogue, orbits found
// by trying every permutation of {1,...,n}.
#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "closure.h"
#include "dialogue_list.h"
#include "engine_lattice.h"
#include "lattice.h"
#include "list_engine.h"
#include "profile.h"
#include "profile_search.h"
#include "set.h"
#include "symmetry.h"
#include "unit_support.h"

namespace {

// One engine serves all tests, and lattice is a reference into it, so every load changes what
// lattice describes. Anything built from the lattice, such as a ProfileSpace or a Reference,
// belongs to the n loaded at that time and must not be used after the next load.
ListEngine listEngine;
const EngineLattice& lattice = listEngine.lattice;

// Fills both sides of the comparison: partitionList for the plain helpers and listEngine for the
// search. The tests pass ranks freely between the two, so both must hold the same n.
void load(int n) {
    loadList(n);
    buildListEngine(listEngine);
}

// Closes the four partitions and compares the size of the result with the whole list: they
// generate when nothing is left out. The static set is reused between calls, so it has to be
// cleared first, and the function must not run on two threads at once.
bool plainGenerates(const Rank* four) {
    static PartitionSet set;
    clearSet(partitionList, set);
    for (int q = 0; q < 4; ++q) EXPECT_TRUE(putInSet(partitionList, partitionList.word[four[q]], set));
    closeSet(set);
    return set.count == partitionList.listCount;
}

// x below y in the refinement order, on the words.
bool plainBelow(Rank x, Rank y) {
    // Uses the rule that x is below y exactly when the meet of x and y is x itself. The relation
    // is reflexive, so plainBelow(x, x) is true and callers have to leave out equal places
    // themselves.
    PartitionWord m;
    meet(partitionList.word[x], partitionList.word[y], partitionList.n, m);
    return rankOf(partitionList, m) == x;
}

// The layers of the order as the README defines them: the least height's
// prepared (orderLayer), the others by ascending rank; none prepared with P.
struct Reference {
    // The number of free places: four without P, and three when P takes one of the profile's
    // heights.
    int places = 4;
    std::int32_t height[4];
    std::vector<Rank> layer[4];  // [1..L]
    // How many positions of the first place are tried. It is set only when no P is given; with P
    // it stays 0 and enumerate uses the full layer instead.
    LayerPosition R = 0;
    Rank fixed = 0;
    // One map serves all layers, because a rank has one height and so lies in one layer only. A
    // position therefore means something only together with the height of its rank.
    std::map<Rank, LayerPosition> position;
};

Reference referenceOf(const Profile& profile, Rank fixed) {
    Reference ref;
    ref.fixed = fixed;
    int q = 0;
    bool taken = false;
    for (int t = 0; t < 4; ++t) {
        // Drops one height equal to that of P and no more. With heights 1,2,2,3 and P of height 1
        // the free places are 2,2,3; with 2,2,2,2 and P of height 2 they are 2,2,2. The height of
        // P has to occur in the profile.
        if (fixed != 0 && !taken && profile.heights[t] == lattice.height[static_cast<std::size_t>(fixed)]) {
            taken = true;
            continue;
        }
        ref.height[q++] = profile.heights[t];
    }
    ref.places = q;
    for (int t = 0; t < ref.places; ++t) {
        // Every place of the least height gets the prepared order, not just the first one. Places
        // of equal height are compared by position, so they must share one numbering.
        if (fixed == 0 && ref.height[t] == ref.height[0]) {
            EngineLayer prepared;
            orderLayer(lattice, ref.height[0], prepared);
            ref.layer[t] = prepared.ranks;
            ref.R = prepared.R;
        } else {
            // Slot 0 is filled with the unused rank 0 so that positions count from 1, as in the
            // engine's layers.
            ref.layer[t].assign(1, 0);
            for (Rank r = 1; r <= lattice.listCount; ++r) {
                if (lattice.height[static_cast<std::size_t>(r)] == ref.height[t]) ref.layer[t].push_back(r);
            }
        }
        // Places of equal height write the same entries again, which changes nothing because their
        // layers are identical.
        for (std::size_t p = 1; p < ref.layer[t].size(); ++p) ref.position[ref.layer[t][p]] = static_cast<LayerPosition>(p);
    }
    return ref;
}

// Every candidate in order, as the free places' positions.
void enumerate(const Reference& ref, int t, std::array<LayerPosition, 4>& at,
               std::vector<std::array<LayerPosition, 4>>& out) {
    if (t == ref.places) {
        out.push_back(at);
        return;
    }
    const LayerPosition L = static_cast<LayerPosition>(ref.layer[t].size()) - 1;
    // Within a run of equal heights the positions strictly increase, so a set appears once and not
    // in each of its arrangements. If the place before holds position 3, this one starts at 4; if
    // that is past the end of the layer, the loop does not run and the branch gives no candidate.
    LayerPosition low = t > 0 && ref.height[t] == ref.height[t - 1] ? at[static_cast<std::size_t>(t - 1)] + 1 : 1;
    // Without P the first place takes only the R representatives at the front of the prepared
    // layer. With P fixed, a permutation that moves P is no longer free to use, so the whole layer
    // is tried.
    const LayerPosition high = t == 0 && ref.fixed == 0 ? ref.R : L;
    for (LayerPosition p = low; p <= high; ++p) {
        // P is already in the set and may not be taken twice. Without P, fixed is 0, which no
        // position from 1 upwards holds, so nothing is skipped.
        if (ref.layer[t][static_cast<std::size_t>(p)] == ref.fixed) continue;
        at[static_cast<std::size_t>(t)] = p;
        enumerate(ref, t + 1, at, out);
    }
}

std::array<Rank, 4> ranksOf(const Reference& ref, const std::array<LayerPosition, 4>& at) {
    std::array<Rank, 4> four{};
    int q = 0;
    // P goes in front whatever its height. The tests compare these ranks place by place with those
    // of the search, so the order matters here.
    if (ref.fixed != 0) four[q++] = ref.fixed;
    for (int t = 0; t < ref.places; ++t) four[static_cast<std::size_t>(q++)] = ref.layer[t][static_cast<std::size_t>(at[static_cast<std::size_t>(t)])];
    return four;
}

bool notAntichain(const std::array<Rank, 4>& four) {
    for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b) {
            // Both directions of a pair are covered because a and b each run over all four places.
            // The test a != b is needed since every partition is below itself.
            if (a != b && plainBelow(four[static_cast<std::size_t>(a)], four[static_cast<std::size_t>(b)])) return true;
        }
    }
    return false;
}

// The candidate form of a set of four ranks (no P): positions per place,
// runs sorted; {} when its heights are not the profile's.
std::array<LayerPosition, 4> formOf(const Reference& ref, std::array<Rank, 4> four) {
    // Ranks of equal height are ordered by position and not by rank, because the prepared layer
    // moves its representatives to the front. Sorting by rank could give a run that does not
    // increase and so is no candidate form.
    std::sort(four.begin(), four.end(), [&](Rank x, Rank y) {
        const auto hx = lattice.height[static_cast<std::size_t>(x)];
        const auto hy = lattice.height[static_cast<std::size_t>(y)];
        if (hx != hy) return hx < hy;
        return ref.position.at(x) < ref.position.at(y);
    });
    std::array<LayerPosition, 4> form{};
    // position.at throws for a rank that is in none of the reference's layers, so the four ranks
    // must have the heights of the profile. All four places are read, which is why this works only
    // for a Reference without P.
    for (int t = 0; t < 4; ++t) form[static_cast<std::size_t>(t)] = ref.position.at(four[static_cast<std::size_t>(t)]);
    return form;
}

// The least candidate form over every permutation of {1,...,n}.
std::array<LayerPosition, 4> leastForm(const Reference& ref, const std::array<Rank, 4>& four) {
    std::uint8_t image[kEngineMaxN];
    // The elements count from 0 here. Starting with the identity, which is the ascending
    // arrangement, lets next_permutation reach all n! arrangements before it returns false.
    for (int x = 0; x < lattice.n; ++x) image[x] = static_cast<std::uint8_t>(x);
    std::array<LayerPosition, 4> least = formOf(ref, four);
    do {
        std::array<Rank, 4> moved{};
        for (int q = 0; q < 4; ++q) moved[static_cast<std::size_t>(q)] = permutedRank(lattice.blocks, four[static_cast<std::size_t>(q)], image);
        // Arrays compare place by place from the left, which is the order in which enumerate
        // produces candidates. A permutation keeps the number of blocks and so the heights, hence
        // every moved set has a form. All sets of one orbit get the same result, so it can stand
        // for the orbit.
        least = std::min(least, formOf(ref, moved));
    } while (std::next_permutation(image, image + lattice.n));
    return least;
}

ProfileOutcome searched(const ProfileSpace& space, int threads, ProfilePoint start = {}) {
    ProfileRequest request;
    request.space = &space;
    request.threads = threads;
    request.start = start;
    return runProfileSearch(request);
}

// One question put to the search. The constraint containing needs a P whose height is among h; the
// other cases leave fixed null.
struct Case {
    int n;
    std::int32_t h[4];
    ProfileConstraint constraint;
    const char* fixed;  // the list syntax of P, for containing
};

// In the list syntax a 0 ends a block: "1 2 0 3 4 0 5 0" is {1,2},{3,4},{5}, three blocks of five
// elements and so height 2, which fits the profile 2,2,2,2 it is used with.
const Case kCases[] = {
    {5, {1, 2, 2, 3}, ProfileConstraint::none, nullptr},
    {5, {2, 2, 3, 3}, ProfileConstraint::none, nullptr},
    {5, {1, 1, 2, 3}, ProfileConstraint::none, nullptr},
    {5, {2, 3, 3, 3}, ProfileConstraint::none, nullptr},
    {5, {1, 2, 3, 3}, ProfileConstraint::notAntichain, nullptr},
    {5, {2, 2, 3, 3}, ProfileConstraint::notAntichain, nullptr},
    {5, {2, 2, 2, 2}, ProfileConstraint::containing, "1 2 0 3 4 0 5 0"},
    {5, {1, 2, 2, 3}, ProfileConstraint::containing, "1 2 0 3 0 4 0 5 0"},
    {6, {1, 2, 3, 4}, ProfileConstraint::none, nullptr},
    {6, {2, 3, 3, 4}, ProfileConstraint::none, nullptr},
    {6, {2, 2, 3, 3}, ProfileConstraint::none, nullptr},
    {6, {3, 3, 3, 4}, ProfileConstraint::none, nullptr},
    {6, {2, 3, 3, 4}, ProfileConstraint::notAntichain, nullptr},
    {6, {2, 3, 3, 3}, ProfileConstraint::containing, "1 2 0 3 4 0 5 0 6 0"},
    {6, {2, 2, 3, 3}, ProfileConstraint::containing, "1 2 3 0 4 0 5 0 6 0"},
};

// Rank 0 stands for no P. The rank is looked up in partitionList, so load has to have run for the
// n of this case.
Rank fixedOf(const Case& c) { return c.fixed == nullptr ? 0 : rankOf(partitionList, wordOf(c.fixed)); }

}  // namespace

// The first generating candidate and its trial number, and the candidate
// total, as the brute force finds them; on one thread and on three, and
// resumed from every tenth prefix.
TEST(ProfileSearch, FirstSetAndTrialAreThoseOfTheDocumentedOrder) {
    for (const Case& c : kCases) {
        load(c.n);
        const Profile profile = profileOf(c.n, c.h[0], c.h[1], c.h[2], c.h[3]);
        const Rank fixed = fixedOf(c);
        const std::string where = std::to_string(c.n) + " " + profileText(profile) + " constraint " +
                                  std::to_string(static_cast<int>(c.constraint));
        ProfileSpace space;
        ASSERT_TRUE(prepareProfileSpace(space, lattice, profile, c.constraint, fixed)) << where;
        const Reference ref = referenceOf(profile, fixed);
        std::vector<std::array<LayerPosition, 4>> all;
        std::array<LayerPosition, 4> at{};
        enumerate(ref, 0, at, all);
        std::int64_t trial = 0;
        std::int64_t passing = 0;
        std::array<Rank, 4> first{};
        // passing numbers the candidates that satisfy the constraint, from 1. trial keeps the
        // number of the first one that generates, and once it is set the costly closure is no
        // longer run, while the count goes on to the end.
        for (const auto& candidate : all) {
            const std::array<Rank, 4> four = ranksOf(ref, candidate);
            if (c.constraint == ProfileConstraint::notAntichain && !notAntichain(four)) continue;
            ++passing;
            if (trial == 0 && plainGenerates(four.data())) {
                trial = passing;
                first = four;
            }
        }
        // With notAntichain, passing leaves out the antichains, so it is compared with the
        // candidate total only for the other constraints.
        if (c.constraint != ProfileConstraint::notAntichain) {
            EXPECT_EQ(profileSpaceCandidates(space), passing) << where;
        }
        for (const int threads : {1, 3}) {
            const ProfileOutcome outcome = searched(space, threads);
            if (trial == 0) {
                EXPECT_EQ(outcome.verdict, ProfileVerdict::none) << where;
                EXPECT_EQ(outcome.rejected, passing) << where;
                continue;
            }
            ASSERT_EQ(outcome.verdict, ProfileVerdict::found) << where;
            // Everything before the found set counts as rejected: if the set is trial 7, the
            // outcome must say 6. This must hold for three threads too, where later candidates may
            // be decided before earlier ones.
            EXPECT_EQ(outcome.rejected + 1, trial) << where;
            for (int q = 0; q < 4; ++q) EXPECT_EQ(outcome.ranks[q], first[static_cast<std::size_t>(q)]) << where;
        }
        // Resumed at a prefix before the set, the search finds it with the
        // candidates before the prefix left to the earlier run.
        ProfilePoint p = firstPrefixFrom(space, ProfilePoint{});
        // The passing candidates in the prefixes already walked, that is, what an earlier run
        // would have rejected before stopping at p.
        std::int64_t before = 0;
        // Takes consecutive prefixes, at most 41 of them, since each one costs a new search to the
        // end or to the first set.
        for (int step = 0; !isProfileEnd(space, p) && step <= 40; ++step, p = nextPrefix(space, p)) {
            // If the set is trial 7, a prefix with before = 6 is still tried and must find it with
            // nothing rejected. At before = 7 or more the set lies behind p, and a search from
            // there could not return it.
            if (trial != 0 && before >= trial) break;  // p is past the set
            const ProfileOutcome rest = searched(space, 2, p);
            if (trial == 0) {
                EXPECT_EQ(rest.verdict, ProfileVerdict::none) << where;
                EXPECT_EQ(before + rest.rejected, passing) << where;
            } else {
                ASSERT_EQ(rest.verdict, ProfileVerdict::found) << where;
                EXPECT_EQ(before + rest.rejected + 1, trial) << where;
            }
            for (const auto& candidate : all) {  // the passing candidates of p
                bool same = true;
                // A prefix fixes all free places but the last, so only those are compared; the
                // candidates that match differ in their last position alone.
                for (int t = 0; t + 1 < space.places; ++t) same = same && candidate[static_cast<std::size_t>(t)] == p.p[t];
                if (!same) continue;
                const std::array<Rank, 4> four = ranksOf(ref, candidate);
                // The list holds candidates that fail the constraint as well, so the filter is
                // applied again to keep before in step with the numbering of trial.
                if (c.constraint == ProfileConstraint::notAntichain && !notAntichain(four)) continue;
                ++before;
            }
        }
    }
}

// Each shortcut on mixed layers: every candidate of the small profiles
// (and of random prefixes at n = 8 and 9), as the engine decides it, against the
// plain closure; a candidate rejected as a copy has a smaller image.
TEST(ProfileSearch, EveryShortcutIsSoundOnMixedLayers) {
    struct Sound {
        int n;
        std::int32_t h[4];
        ProfileConstraint constraint;
        const char* fixed;
        int prefixes;  // 0: every prefix, else that many at random
    };
    const Sound cases[] = {
        {5, {1, 2, 2, 3}, ProfileConstraint::none, nullptr, 0},
        {5, {2, 2, 3, 3}, ProfileConstraint::none, nullptr, 0},
        {5, {2, 2, 2, 3}, ProfileConstraint::notAntichain, nullptr, 0},
        {5, {1, 2, 2, 3}, ProfileConstraint::containing, "1 2 0 3 0 4 0 5 0", 0},
        {6, {3, 4, 4, 4}, ProfileConstraint::none, nullptr, 0},
        {6, {1, 3, 3, 4}, ProfileConstraint::notAntichain, nullptr, 0},
        {6, {3, 4, 4, 4}, ProfileConstraint::containing, "1 2 3 4 0 5 0 6 0", 0},
        {8, {3, 4, 4, 5}, ProfileConstraint::none, nullptr, 6},
        {8, {4, 4, 5, 5}, ProfileConstraint::notAntichain, nullptr, 4},
        {8, {2, 4, 4, 4}, ProfileConstraint::containing, "1 2 3 0 4 0 5 0 6 0 7 0 8 0", 4},
        {9, {3, 4, 5, 5}, ProfileConstraint::none, nullptr, 3},
        {9, {2, 4, 4, 6}, ProfileConstraint::notAntichain, nullptr, 2},
    };
    // The fixed seed makes the drawn numbers the same on each run. One generator serves all cases
    // in turn, so adding or changing a case also changes the draws of the cases after it.
    std::mt19937 random(20270103);
    for (const Sound& c : cases) {
        load(c.n);
        const Profile profile = profileOf(c.n, c.h[0], c.h[1], c.h[2], c.h[3]);
        const Rank fixed = c.fixed == nullptr ? 0 : rankOf(partitionList, wordOf(c.fixed));
        ProfileSpace space;
        ASSERT_TRUE(prepareProfileSpace(space, lattice, profile, c.constraint, fixed));
        const Reference ref = referenceOf(profile, fixed);
        std::vector<ProfilePoint> prefixes;
        if (c.prefixes == 0) {
            for (ProfilePoint p = firstPrefixFrom(space, {}); !isProfileEnd(space, p); p = nextPrefix(space, p)) {
                prefixes.push_back(p);
            }
        }
        // Not entered when c.prefixes is 0, because the list is never smaller than that. The same
        // prefix may be drawn more than once.
        while (static_cast<int>(prefixes.size()) < c.prefixes) {  // the first prefix from a random point
            ProfilePoint p;
            for (int t = 0; t + 1 < space.places; ++t) {
                // The first place has its own limit, which can be lower than the size of its
                // layer; the draw then lies in 1..high.
                const LayerPosition high = t == 0 ? space.firstLimit : space.L[t];
                p.p[t] = 1 + static_cast<LayerPosition>(random() % static_cast<unsigned>(high));
            }
            // The drawn point need not be a prefix of the order, for example when places of equal
            // height do not increase. It is moved on to the next real prefix, and a draw that runs
            // off the end is thrown away and repeated.
            p = firstPrefixFrom(space, p);
            if (!isProfileEnd(space, p)) prefixes.push_back(p);
        }
        std::map<int, int> seen;
        for (const ProfilePoint& p : prefixes) {
            ProfileTrace trace;
            traceProfilePrefix(space, p, trace);
            // Counted anew for each prefix; at n = 8 it limits the search through all permutations
            // to three copies per prefix.
            int orbitChecks = 0;
            // At n = 8 the plain closure takes a while: a sample of each
            // prefix's candidates, the generating ones always.
            if (c.prefixes > 0) {
                std::shuffle(trace.begin(), trace.end(), random);
                // After the shuffle the generating candidates move to the front, so the cut below
                // removes the others first. With 5 generating ones among 200 at n = 8, those 5
                // stay with 35 random others. The order matters: shuffling afterwards would undo
                // it.
                std::stable_partition(trace.begin(), trace.end(), [](const auto& e) { return e.second == kDecisionRules; });
                const std::size_t sample = c.n >= 9 ? 16 : 40;
                if (trace.size() > sample) trace.resize(sample);
            }
            for (const auto& [last, rule] : trace) {
                Rank four[4];
                profileCandidateRanks(space, p, last, four);
                const std::string where = std::to_string(c.n) + " " + profileText(profile) + " at " +
                                          std::to_string(p.p[0]) + "," + std::to_string(p.p[1]) + "," +
                                          std::to_string(p.p[2]) + "," + std::to_string(last) + " rule " +
                                          std::to_string(rule);
                ++seen[rule];
                // kDecisionRules means that no shortcut applied and the engine found the set
                // generating, so the plain closure must agree. Any other rule except ruleOrbit
                // claims that the set does not generate. ruleOrbit claims only that an earlier
                // image exists, so it says nothing about generating and is tested by its form.
                if (rule == kDecisionRules) {
                    ASSERT_TRUE(plainGenerates(four)) << where;
                } else if (rule != ruleOrbit) {
                    ASSERT_FALSE(plainGenerates(four)) << where;
                } else if (fixed == 0 && (c.n <= 6 || (c.n <= 8 && orbitChecks++ < 3))) {
                    // A copy: some permutation gives an earlier candidate.
                    std::array<LayerPosition, 4> form{p.p[0], p.p[1], p.p[2], last};
                    // The comparison is strict, since a candidate that is its own least form must
                    // not be rejected as a copy. It costs n! images, 720 at n = 6 and 40320 at n =
                    // 8, and is left out at n = 9. With P it is skipped, because a permutation may
                    // move P.
                    ASSERT_LT(leastForm(ref, {four[0], four[1], four[2], four[3]}), form) << where;
                }
            }
        }
        for (const auto& [rule, count] : seen) {
            RecordProperty("n" + std::to_string(c.n) + "_" + profileText(profile) + "_rule" + std::to_string(rule), count);
        }
    }
}

// The count of a profile: its generating sets and orbits, each orbit at its
// least image with its set stabiliser, against every set of the profile
// closed plainly and its orbit found by all permutations.
TEST(ProfileSearch, CountsOfSmallProfilesAreThoseOfAPlainCount) {
    struct Count {
        int n;
        std::int32_t h[4];
    };
    const Count cases[] = {{4, {1, 1, 2, 2}}, {4, {1, 2, 2, 2}}, {5, {1, 2, 2, 3}}, {5, {2, 2, 3, 3}},
                           {5, {1, 2, 3, 3}}, {5, {2, 3, 3, 3}}, {5, {1, 1, 2, 3}}, {6, {1, 1, 1, 2}}};
    for (const Count& c : cases) {
        load(c.n);
        const Profile profile = profileOf(c.n, c.h[0], c.h[1], c.h[2], c.h[3]);
        ProfileSpace space;
        ASSERT_TRUE(prepareProfileSpace(space, lattice, profile, ProfileConstraint::none, 0));
        const Reference ref = referenceOf(profile, 0);
        // Every 4-set of the profile's heights (not only candidates).
        std::int64_t sets = 0;
        // Holds the least form of each generating set. Sets of one orbit share it, so the size of
        // this container is the number of orbits.
        std::set<std::array<LayerPosition, 4>> orbits;
        std::array<LayerPosition, 4> at{};
        // The sets are the candidates of the order without the
        // representative rule: enumerate with R = L.
        Reference all = ref;
        // Raising R to the full layer turns the candidate walk into a walk over all sets of these
        // heights. The size includes the unused slot 0, hence the - 1. The positions stay those of
        // ref, so its forms remain valid.
        all.R = static_cast<LayerPosition>(ref.layer[0].size()) - 1;
        std::vector<std::array<LayerPosition, 4>> every;
        enumerate(all, 0, at, every);
        for (const auto& s : every) {
            const std::array<Rank, 4> four = ranksOf(all, s);
            if (!plainGenerates(four.data())) continue;
            ++sets;
            orbits.insert(leastForm(ref, four));
        }
        // The callback gets its state only through the context pointer. The counters are plain
        // integers, so this relies on the search not calling onOrbit from two threads at the same
        // time.
        struct Tally {
            std::int64_t sets = 0;
            std::int64_t orbits = 0;
            const ProfileSpace* space;
        } tally;
        tally.space = &space;
        ProfileRequest request;
        request.space = &space;
        request.threads = 2;
        request.counting = true;
        request.context = &tally;
        request.onOrbit = [](void* context, const Rank*, std::int32_t stabiliser) {
            auto& t = *static_cast<Tally*>(context);
            ++t.orbits;
            std::int64_t factorial = 1;
            for (int x = 2; x <= t.space->lattice->n; ++x) factorial *= x;
            // The size of an orbit is n! divided by the order of the stabiliser, and the division
            // is exact. At n = 5 a set kept by 2 permutations stands for 120 / 2 = 60 sets.
            t.sets += factorial / stabiliser;
        };
        const ProfileOutcome outcome = runProfileSearch(request);
        const std::string where = std::to_string(c.n) + " " + profileText(profile);
        // A count does not stop at a generating set, so the verdict stays none even when sets were
        // found, and every candidate of the profile ends up in rejected.
        EXPECT_EQ(outcome.verdict, ProfileVerdict::none) << where;
        EXPECT_EQ(outcome.rejected, profileCandidateTotal(profile)) << where;
        EXPECT_EQ(tally.orbits, static_cast<std::int64_t>(orbits.size())) << where;
        EXPECT_EQ(tally.sets, sets) << where;
    }
}

// Every 4-element generating set of Eq(4) and Eq(5): all 4-subsets of the
// partitions between the bottom and the top closed plainly, each put in
// its profile, orbits by all permutations; the count of each profile
// (four equal heights included) against them.
TEST(ProfileSearch, EveryGeneratingSetOfFourAndFiveIsCountedInItsProfile) {
    for (const int n : {4, 5}) {
        load(n);
        std::vector<Rank> middle;
        for (Rank r = 1; r <= lattice.listCount; ++r) {
            // Leaves 13 partitions for n = 4 and 50 for n = 5, which makes 715 and 230300 subsets
            // to close.
            if (r != lattice.bottom && r != lattice.top) middle.push_back(r);
        }
        std::map<std::array<std::int32_t, 4>, std::int64_t> sets;
        std::map<std::array<std::int32_t, 4>, std::set<std::array<LayerPosition, 4>>> orbits;
        std::map<std::array<std::int32_t, 4>, Reference> references;
        const std::size_t m = middle.size();
        for (std::size_t a = 0; a < m; ++a) {
            for (std::size_t b = a + 1; b < m; ++b) {
                for (std::size_t c = b + 1; c < m; ++c) {
                    for (std::size_t d = c + 1; d < m; ++d) {
                        const std::array<Rank, 4> four{middle[a], middle[b], middle[c], middle[d]};
                        if (!plainGenerates(four.data())) continue;
                        std::array<std::int32_t, 4> heights{};
                        for (int q = 0; q < 4; ++q) heights[static_cast<std::size_t>(q)] = lattice.height[static_cast<std::size_t>(four[static_cast<std::size_t>(q)])];
                        // The heights must ascend, because the array is the key that is looked up
                        // later with profile.heights.
                        std::sort(heights.begin(), heights.end());
                        ++sets[heights];
                        // The reference of a profile is built at its first generating set and then
                        // kept, as building it goes through the whole list for its layers.
                        auto found = references.find(heights);
                        if (found == references.end()) {
                            found = references.emplace(heights, referenceOf(profileOf(n, heights[0], heights[1], heights[2], heights[3]), 0)).first;
                        }
                        orbits[heights].insert(leastForm(found->second, four));
                    }
                }
            }
        }
        std::int64_t total = 0;
        Profile profile = firstProfile(n);
        do {
            ProfileSpace space;
            ASSERT_TRUE(prepareProfileSpace(space, lattice, profile, ProfileConstraint::none, 0));
            struct Tally {
                std::int64_t sets = 0;
                std::int64_t orbits = 0;
                std::int64_t factorial = 1;
            } tally;
            for (int x = 2; x <= n; ++x) tally.factorial *= x;
            ProfileRequest request;
            request.space = &space;
            request.threads = 2;
            request.counting = true;
            request.context = &tally;
            request.onOrbit = [](void* context, const Rank*, std::int32_t stabiliser) {
                auto& t = *static_cast<Tally*>(context);
                ++t.orbits;
                t.sets += t.factorial / stabiliser;
            };
            runProfileSearch(request);
            const std::array<std::int32_t, 4> key{profile.heights[0], profile.heights[1], profile.heights[2],
                                                  profile.heights[3]};
            // A profile without generating sets has no entry yet; operator[] then creates an empty
            // one, so the search must count 0 sets and 0 orbits for it.
            EXPECT_EQ(tally.sets, sets[key]) << n << " " << profileText(profile);
            EXPECT_EQ(tally.orbits, static_cast<std::int64_t>(orbits[key].size())) << n << " " << profileText(profile);
            total += tally.sets;
        } while (nextProfile(profile));
        // Holds the sum over all profiles against fixed numbers. If the walk through the profiles
        // ended too early, each comparison above would still pass, and only this total would show
        // it.
        EXPECT_EQ(total, n == 4 ? 50 : 5305);
    }
}

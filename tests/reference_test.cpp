// The brute-force reference of height profiles (support/plain_reference.h)
// held against what is known without it, and its stored answers
// (tests/data/reference) against the reference itself:
// - four equal heights give today's horizontal records: the trials, sets
//   and candidates of results/search-N.tsv and the counts of
//   results/count.tsv, n = 4 to 6;
// - the files are what the reference computes (all of n = 4 and 5, the
//   searches of n = 6 that are quick);
// - the toolkit's profiles count the candidates the reference walks;
// - the facts the README states: no set with the bottom or the top
//   generates, and the counts of a profile add up.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plain_reference.h"
#include "profile.h"
#include "reference_files.h"

namespace {

std::vector<std::string> tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

// The lines of a results/ table as maps from column name to field.
std::vector<std::map<std::string, std::string>> readResults(const std::string& name) {
    std::ifstream in(std::string(RESULTS_DIR) + "/" + name);
    std::vector<std::map<std::string, std::string>> rows;
    std::string line;
    if (!std::getline(in, line)) return rows;
    const auto header = tabs(line);
    while (std::getline(in, line)) {
        if (line.empty() || line == std::string(line.size(), '\t')) continue;
        const auto fields = tabs(line);
        // Fields added to a table later are missing from its older rows.
        if (fields.size() > header.size()) continue;
        std::map<std::string, std::string> row;
        for (std::size_t q = 0; q < header.size(); ++q) row[header[q]] = q < fields.size() ? fields[q] : "";
        if (row["n"] == "n") continue;
        rows.push_back(row);
    }
    return rows;
}

const PlainLattice& lattice(int n) {
    static const PlainLattice e4 = makePlainLattice(4);
    static const PlainLattice e5 = makePlainLattice(5);
    static const PlainLattice e6 = makePlainLattice(6);
    return n == 4 ? e4 : n == 5 ? e5 : e6;
}

ProfileQuery queryOf(const PlainLattice& e, const ProfileFixture& f) {
    ProfileQuery q;
    q.heights = f.heights;
    q.notAntichain = f.notAntichain;
    if (!f.containing.empty()) q.containing = plainRankOf(e, f.containing);
    return q;
}

}  // namespace

TEST(PlainReference, ListOrderAndPreparedLayerAsTheReadmeShowsThem) {
    // README, "The candidate order": n = 4, h = 1 is ranks 2, 3, 5, 6, 11, 14
    // with one type; h = 2 is 4, 7, 8, 10, 12, 13, 15 with representatives 4
    // and 7 already in front.
    const PlainLattice& e = lattice(4);
    EXPECT_EQ(plainText(e, 1), "1 0 2 0 3 0 4 0");
    EXPECT_EQ(plainText(e, 4), "1 0 2 3 4 0");
    EXPECT_EQ(plainText(e, 15), "1 4 0 2 3 0");  // the last; the top is rank 9
    EXPECT_EQ(plainText(e, 9), "1 2 3 4 0");
    int R = 0;
    EXPECT_EQ(plainPreparedLayer(e, 1, R), (std::vector<int>{0, 2, 3, 5, 6, 11, 14}));
    EXPECT_EQ(R, 1);
    EXPECT_EQ(plainPreparedLayer(e, 2, R), (std::vector<int>{0, 4, 7, 8, 10, 12, 13, 15}));
    EXPECT_EQ(R, 2);
    // A layer where the exchanges move something: n = 6, h = 3 has three
    // types (4+1+1, 3+2+1, 2+2+2); the first 2+2+2 is not third in list order.
    const PlainLattice& e6 = lattice(6);
    const std::vector<int> layer = e6.layer[3];
    const std::vector<int> prepared = plainPreparedLayer(e6, 3, R);
    ASSERT_EQ(R, 3);
    EXPECT_EQ(plainTypeName(e6, prepared[1]), "4+1+1");
    EXPECT_EQ(plainTypeName(e6, prepared[2]), "3+2+1");
    EXPECT_EQ(plainTypeName(e6, prepared[3]), "2+2+2");
    std::vector<int> sorted(prepared.begin() + 1, prepared.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, layer);
    // Each representative is the lowest rank of its type, and every other
    // position keeps its rank unless a representative came from there.
    for (int i = 1; i <= R; ++i) {
        for (int r : layer) {
            if (plainTypeName(e6, r) == plainTypeName(e6, prepared[static_cast<std::size_t>(i)])) {
                EXPECT_LE(prepared[static_cast<std::size_t>(i)], r);
            }
        }
    }
}

TEST(PlainReference, JoinMeetAndClosureFollowTheDefinitions) {
    const PlainLattice& e = lattice(5);
    const int a = plainRankOf(e, "1 2 0 3 0 4 0 5 0");    // {1,2}
    const int b = plainRankOf(e, "1 0 2 3 0 4 0 5 0");    // {2,3}
    const int c = plainRankOf(e, "1 2 3 0 4 0 5 0");      // {1,2,3}
    const int d = plainRankOf(e, "1 2 0 3 4 5 0");        // {1,2},{3,4,5}
    const int bottom = 1;
    const int top = plainRankOf(e, "1 2 3 4 5 0");
    EXPECT_EQ(plainJoin(e, a, b), c);
    EXPECT_EQ(plainMeet(e, a, b), bottom);
    EXPECT_EQ(plainMeet(e, c, d), a);
    EXPECT_EQ(plainJoin(e, b, d), top);
    EXPECT_TRUE(plainRefines(e, a, c));
    EXPECT_FALSE(plainRefines(e, c, a));
    EXPECT_FALSE(plainRefines(e, b, d));
    const int chain[3] = {a, c, top};
    EXPECT_EQ(plainClosureSize(e, chain, 3), 3);
    const int pair[2] = {a, b};
    EXPECT_EQ(plainClosureSize(e, pair, 2), 4);  // a, b, their join and meet
    EXPECT_TRUE(plainGenerates(e, {4, 7, 18, 45}));  // the README's example of n = 5
    EXPECT_FALSE(plainGenerates(e, {16, 3, 18, 1}));
}

// Four equal heights are today's search: the stored records of n = 4 to 6.
TEST(PlainReference, HorizontalProfilesGiveTheStoredSearchRecords) {
    for (int n = 4; n <= 6; ++n) {
        const PlainLattice& e = lattice(n);
        const auto rows = readResults("search-" + std::to_string(n) + ".tsv");
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(n - 2)) << "n = " << n;
        for (const auto& row : rows) {
            const int h = std::stoi(row.at("h"));
            SCOPED_TRACE("n = " + std::to_string(n) + " h = " + std::to_string(h));
            const ProfileAnswer answer = plainProfileSearch(e, {{h, h, h, h}, false, 0});
            EXPECT_EQ(std::to_string(answer.candidates), row.at("candidates"));
            EXPECT_EQ(answer.candidates, answer.unfiltered);
            if (row.at("verdict") == "YES") {
                EXPECT_EQ(std::to_string(answer.trial), row.at("trial"));
                std::string ranks;
                std::string set;
                for (std::size_t q = 0; q < 4; ++q) {
                    ranks += (q > 0 ? "," : "") + std::to_string(answer.first[q]);
                    set += (q > 0 ? " ; " : "") + plainText(e, answer.first[q]);
                }
                EXPECT_EQ(ranks, row.at("ranks"));
                EXPECT_EQ(set, row.at("set"));
            } else {
                EXPECT_EQ(row.at("verdict"), "NO");
                EXPECT_EQ(answer.trial, 0);
                EXPECT_EQ(answer.generating, 0);
            }
        }
    }
}

// The plain count of every 4-subset is the table of results/count.tsv for
// n = 4 to 6: at four equal heights its rows of one height (heights
// empty), every other profile its rows of count --all (heights
// "h1,h2,h3,h4"), and the sum of all its row "all".
TEST(PlainReference, CountsAreTheStoredCountTable) {
    std::map<std::string, std::map<std::string, std::string>> stored;
    for (const auto& row : readResults("count.tsv")) {
        const auto heights = row.find("heights");
        const bool profileRow = heights != row.end() && !heights->second.empty();
        stored[row.at("n") + "/" + (profileRow ? heights->second : row.at("h"))] = row;
    }
    for (int n = 4; n <= 6; ++n) {
        std::int64_t sets = 0;
        std::int64_t orbits = 0;
        for (const CountFixture& f : readCountFixtures(n)) {
            sets += f.sets;
            orbits += f.orbits;
            const bool uniform = f.heights[0] == f.heights[3];
            const std::string key = std::to_string(n) + "/" + (uniform ? std::to_string(f.heights[0]) : profileName(f.heights));
            SCOPED_TRACE(key);
            // The other profiles are there once count --all of n is.
            if (!uniform && stored.count(std::to_string(n) + "/all") == 0) continue;
            ASSERT_EQ(stored.count(key), 1u);
            const auto& row = stored[key];
            EXPECT_EQ(std::to_string(f.sets), row.at("sets"));
            EXPECT_EQ(std::to_string(f.orbits), row.at("orbits"));
            EXPECT_EQ(f.orbitSizes, parseOrbitSizes(row.at("orbit_sizes")));
            EXPECT_EQ(f.byType, parseByType(row.at("by_type")));
        }
        const std::string all = std::to_string(n) + "/all";
        if (stored.count(all) != 0) {
            EXPECT_EQ(stored[all].at("sets"), std::to_string(sets)) << all;
            EXPECT_EQ(stored[all].at("orbits"), std::to_string(orbits)) << all;
        }
    }
}

TEST(PlainReference, StoredCountsAreTheReferencesAndAddUp) {
    for (int n = 4; n <= 5; ++n) {
        SCOPED_TRACE("n = " + std::to_string(n));
        const auto counts = plainCountAll(lattice(n), 2);
        const auto stored = readCountFixtures(n);
        ASSERT_EQ(stored.size(), allProfiles(n).size());
        std::size_t nonzero = 0;
        for (const CountFixture& f : stored) {
            const auto at = counts.find(f.heights);
            if (at == counts.end()) {
                EXPECT_EQ(f.sets, 0) << profileName(f.heights);
                continue;
            }
            ++nonzero;
            EXPECT_EQ(f.sets, at->second.sets) << profileName(f.heights);
            EXPECT_EQ(f.orbits, at->second.orbits);
            EXPECT_EQ(f.orbitSizes, at->second.orbitSizes);
            EXPECT_EQ(f.byType, at->second.byType);
        }
        // Every generating set has its profile among the stored ones: none
        // holds the bottom (height 0) or the top (height n - 1).
        EXPECT_EQ(nonzero, counts.size());
    }
    for (int n = 4; n <= 6; ++n) {
        for (const CountFixture& f : readCountFixtures(n)) {
            std::int64_t sets = 0;
            std::int64_t orbits = 0;
            for (const auto& [size, k] : f.orbitSizes) {
                sets += size * k;
                orbits += k;
            }
            std::int64_t typed = 0;
            for (const auto& entry : f.byType) typed += entry.second;
            EXPECT_EQ(sets, f.sets) << n << " " << profileName(f.heights);
            EXPECT_EQ(orbits, f.orbits);
            EXPECT_EQ(typed, f.orbits);
        }
    }
}

// Each stored search answer is what the reference gives, line for line
// (n = 6: the questions of fewer than 100000 candidates; the others take
// the fixture tool's minutes).
TEST(PlainReference, StoredSearchAnswersAreTheReferences) {
    for (int n = 4; n <= 6; ++n) {
        const PlainLattice& e = lattice(n);
        std::ifstream in(referenceFolder() / ("profiles-" + std::to_string(n) + ".tsv"));
        std::string line;
        std::getline(in, line);  // the header, checked by readProfileFixtures
        for (const ProfileFixture& f : readProfileFixtures(n)) {
            ASSERT_TRUE(std::getline(in, line));
            if (n == 6 && f.unfiltered >= 100000) continue;
            const ProfileQuery query = queryOf(e, f);
            EXPECT_EQ(profileFixtureLine(e, query, plainProfileSearch(e, query)), line);
        }
    }
}

// The filters and the order: the facts that follow from the definitions.
TEST(PlainReference, FiltersKeepWhatTheyDescribe) {
    const PlainLattice& e = lattice(5);
    // Four equal heights hold no comparable pair: refused.
    EXPECT_TRUE(plainProfileSearch(e, {{2, 2, 2, 2}, true, 0}).refused);
    // Heights outside 1..n-2 are refused (bottom and top).
    EXPECT_TRUE(plainProfileSearch(e, {{0, 2, 2, 3}, false, 0}).refused);
    EXPECT_TRUE(plainProfileSearch(e, {{1, 2, 2, 4}, false, 0}).refused);
    // --containing P needs P's height in the profile.
    const int atom = e.layer[1][0];
    EXPECT_TRUE(plainProfileSearch(e, {{2, 2, 3, 3}, false, atom}).refused);
    // The heights in any order are the same profile.
    const ProfileAnswer sorted = plainProfileSearch(e, {{1, 2, 2, 3}, false, 0});
    const ProfileAnswer shuffled = plainProfileSearch(e, {{3, 2, 1, 2}, false, 0});
    EXPECT_EQ(sorted.trial, shuffled.trial);
    EXPECT_EQ(sorted.first, shuffled.first);
    // --containing P: P first, then three members of the other heights,
    // none of them P; C(L - 1, 2) * L' candidates for (1,1,1,2) with P an atom.
    const ProfileAnswer with = plainProfileSearch(e, {{1, 1, 2, 2}, false, atom});
    const std::int64_t L1 = static_cast<std::int64_t>(e.layer[1].size());
    const std::int64_t L2 = static_cast<std::int64_t>(e.layer[2].size());
    EXPECT_EQ(with.candidates, (L1 - 1) * L2 * (L2 - 1) / 2);
    ASSERT_NE(with.trial, 0);
    EXPECT_EQ(with.first[0], atom);
    EXPECT_TRUE(plainGenerates(e, with.first));
    // The unfiltered total is the documented one: the sum over the
    // representatives i of C(L1 - i, m1 - 1), times C(L_g, m_g) of the
    // other runs; for (1,2,2,3) one representative of height 1.
    const std::int64_t L3 = static_cast<std::int64_t>(e.layer[3].size());
    EXPECT_EQ(sorted.unfiltered, 1 * (L2 * (L2 - 1) / 2) * L3);
}

// The toolkit's profiles (toolkit/profile.h) against the reference: the
// candidate total of every profile of n = 4 to 6 is the number of
// candidates the reference walks, and the profiles of n come in the order
// and number of allProfiles.
TEST(ProfileAgainstReference, CandidateTotalsAndTheOrderOfProfiles) {
    for (int n = 4; n <= 6; ++n) {
        const std::vector<std::array<int, 4>> expected = allProfiles(n);
        EXPECT_EQ(profileCount(n), static_cast<std::int64_t>(expected.size()));
        std::vector<std::array<int, 4>> walked;
        Profile p = firstProfile(n);
        do {
            walked.push_back({p.heights[0], p.heights[1], p.heights[2], p.heights[3]});
        } while (nextProfile(p));
        EXPECT_EQ(walked, expected) << "n = " << n;
        for (const ProfileFixture& f : readProfileFixtures(n)) {
            if (f.constraint != "none") continue;
            const Profile q = profileOf(n, f.heights[0], f.heights[1], f.heights[2], f.heights[3]);
            EXPECT_EQ(profileCandidateTotal(q), f.unfiltered) << n << " " << profileName(f.heights);
        }
    }
}

// The survey tables of results/ agree with each other as the symmetry of
// Eq(n) says they must, on every profile that both tables have decided: a
// permutation takes any atom to the atom of --containing, so that table has
// the verdict of the whole survey on every profile with height 1; height 2
// has two types, so a profile with height 2 is YES exactly when it is YES
// with one of them; a YES with --not-antichain is a YES of its profile.
// And four equal heights are the stored searches (results/search-N.tsv).
TEST(PlainReference, StoredSurveysAgreeByTheSymmetry) {
    const auto verdicts = [](const std::string& name) {
        std::map<std::string, std::string> out;
        for (const auto& row : readResults("survey-" + name + ".tsv")) {
            if (row.at("verdict") == "YES" || row.at("verdict") == "NO") out[row.at("heights")] = row.at("verdict");
        }
        return out;
    };
    int compared = 0;
    for (int n = 4; n <= 12; ++n) {
        const std::string m = std::to_string(n);
        const auto all = verdicts(m);
        const auto atom = verdicts(m + "-containing-atom");
        const auto three = verdicts(m + "-containing-3");
        const auto pairs = verdicts(m + "-containing-2-2");
        const auto comparable = verdicts(m + "-not-antichain");
        for (const auto& [heights, verdict] : atom) {
            if (all.count(heights) == 0) continue;
            EXPECT_EQ(verdict, all.at(heights)) << n << " " << heights << " containing an atom";
            ++compared;
        }
        for (const auto& [heights, verdict] : three) {
            if (all.count(heights) == 0 || pairs.count(heights) == 0) continue;
            const bool either = verdict == "YES" || pairs.at(heights) == "YES";
            EXPECT_EQ(either ? "YES" : "NO", all.at(heights)) << n << " " << heights << " containing height 2";
            ++compared;
        }
        for (const auto& [heights, verdict] : comparable) {
            if (verdict == "YES" && all.count(heights) != 0) {
                EXPECT_EQ(all.at(heights), "YES") << n << " " << heights << " not an antichain";
            }
        }
    }
    // Four equal heights are the stored searches of that height.
    for (int n = 4; n <= 10; ++n) {
        const auto all = verdicts(std::to_string(n));
        std::map<std::string, std::string> trials;
        for (const auto& row : readResults("survey-" + std::to_string(n) + ".tsv")) trials[row.at("heights")] = row.at("trial");
        for (const auto& row : readResults("search-" + std::to_string(n) + ".tsv")) {
            const std::string h = row.at("h");
            const std::string heights = h + "," + h + "," + h + "," + h;
            if (all.count(heights) == 0) continue;
            EXPECT_EQ(all.at(heights), row.at("verdict")) << n << " " << heights;
            EXPECT_EQ(trials.at(heights), row.at("trial")) << n << " " << heights;
            ++compared;
        }
    }
    if (compared == 0) GTEST_SKIP() << "results/ holds no survey tables to compare";
}

// quartex-batch's searches and counts of height profiles held against the
// brute-force reference (tests/support/plain_reference.h), through the
// stored answers of tests/data/reference: every question of n = 5 and 6
// (every profile, with --not-antichain and with --containing an atom or a
// partition of height 2), --blocks as the same profile, and the counts of
// every profile of n = 4 to 6, one by one and as count --all.
//
// Records are read by their column names, so that fields added at the end
// change nothing here.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "records.h"
#include "reference_files.h"

namespace {

// The records of a TSV output as maps from column to field.
std::vector<std::map<std::string, std::string>> recordsOf(const std::string& out) {
    const std::vector<std::string> lines = splitLines(out);
    std::vector<std::map<std::string, std::string>> records;
    if (lines.empty()) return records;
    const std::vector<std::string> header = splitTabs(lines[0]);
    for (std::size_t q = 1; q < lines.size(); ++q) {
        const std::vector<std::string> fields = splitTabs(lines[q]);
        std::map<std::string, std::string> record;
        for (std::size_t k = 0; k < header.size() && k < fields.size(); ++k) record[header[k]] = fields[k];
        records.push_back(record);
    }
    return records;
}

std::string field(const std::map<std::string, std::string>& record, const std::string& name) {
    const auto at = record.find(name);
    return at == record.end() ? "<no field " + name + ">" : at->second;
}

std::string heightsArgument(const std::array<int, 4>& h) { return profileName(h); }

std::vector<std::string> sortedRanks(const std::string& field) {
    std::vector<std::string> ranks;
    std::size_t from = 0;
    while (from <= field.size()) {
        const std::size_t comma = field.find(',', from);
        ranks.push_back(field.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    std::sort(ranks.begin(), ranks.end());
    return ranks;
}

std::vector<std::string> fixtureRanks(const ProfileFixture& f) {
    std::vector<std::string> ranks;
    for (int r : f.ranks) ranks.push_back(std::to_string(r));
    std::sort(ranks.begin(), ranks.end());
    return ranks;
}

// The search arguments of a stored question.
std::vector<std::string> searchArguments(const ProfileFixture& f) {
    std::vector<std::string> arguments = {"search", std::to_string(f.n), "--heights", heightsArgument(f.heights), "--quiet"};
    if (f.notAntichain) arguments.emplace_back("--not-antichain");
    if (!f.containing.empty()) {
        arguments.emplace_back("--containing");
        arguments.push_back(f.containing);
    }
    return arguments;
}

void expectSearchAgrees(const ProfileFixture& f, const std::map<std::string, std::string>& record) {
    if (f.trial == 0) {
        EXPECT_EQ(field(record, "verdict"), "NO");
        EXPECT_EQ(field(record, "trial"), "");
    } else {
        EXPECT_EQ(field(record, "verdict"), "YES");
        EXPECT_EQ(field(record, "trial"), std::to_string(f.trial));
        EXPECT_EQ(sortedRanks(field(record, "ranks")), fixtureRanks(f));
    }
    // The filtered total where it is computable (no filter, --containing);
    // --not-antichain may give the profile's own total instead.
    const std::string candidates = field(record, "candidates");
    if (f.notAntichain) {
        EXPECT_TRUE(candidates == std::to_string(f.candidates) || candidates == std::to_string(f.unfiltered))
            << candidates << " is neither " << f.candidates << " nor " << f.unfiltered;
    } else {
        EXPECT_EQ(candidates, std::to_string(f.candidates));
    }
}

}  // namespace

TEST(ProfileReference, SearchesGiveTheReferencesAnswers) {
    for (int n = 5; n <= 6; ++n) {
        for (const ProfileFixture& f : readProfileFixtures(n)) {
            SCOPED_TRACE(std::to_string(n) + " " + profileName(f.heights) + " " + f.constraint);
            const ProcessResult run = runBatchInFreshFolder(searchArguments(f));
            ASSERT_EQ(run.status, 0) << run.describe() << "\n" << run.err;
            const auto records = recordsOf(run.out);
            ASSERT_EQ(records.size(), 1u) << run.out;
            expectSearchAgrees(f, records[0]);
        }
    }
}

// Heights in any order and block counts in any order name one profile;
// four equal heights are --height.
TEST(ProfileReference, BlocksAndOrdersNameTheSameProfile) {
    struct Case {
        int n;
        std::vector<std::string> arguments;
        std::vector<std::string> same;
    };
    const std::vector<Case> cases = {
        {5, {"--heights", "3,2,1,2"}, {"--heights", "1,2,2,3"}},
        {5, {"--blocks", "3,4,3,2"}, {"--heights", "1,2,2,3"}},
        {6, {"--blocks", "3,4,2,3"}, {"--heights", "2,3,3,4"}},
        {6, {"--heights", "3,3,3,3"}, {"--height", "3"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> a = {"search", std::to_string(c.n), "--quiet"};
        std::vector<std::string> b = a;
        a.insert(a.end(), c.arguments.begin(), c.arguments.end());
        b.insert(b.end(), c.same.begin(), c.same.end());
        const ProcessResult x = runBatchInFreshFolder(a);
        const ProcessResult y = runBatchInFreshFolder(b);
        ASSERT_EQ(x.status, 0) << x.err;
        ASSERT_EQ(y.status, 0) << y.err;
        const std::vector<std::string> given = splitLines(withColumnsBlanked(x.out, {"seconds"}));
        const std::vector<std::string> same = splitLines(withColumnsBlanked(y.out, {"seconds"}));
        ASSERT_EQ(given.size(), same.size()) << c.arguments[1];
        for (std::size_t q = 0; q < given.size(); ++q) {
            if (c.same[0] == "--height") {
                // --height writes today's fields; --heights adds the
                // shape's after them.
                EXPECT_EQ(given[q].substr(0, same[q].size() + 1), same[q] + "\t") << c.arguments[1];
            } else {
                EXPECT_EQ(given[q], same[q]) << c.arguments[1];
            }
        }
    }
}

// The bottom, the top and four equal heights with --not-antichain are
// refused with a message and status 2.
TEST(ProfileReference, RefusesProfilesThatAreNoQuestion) {
    const std::vector<std::vector<std::string>> refused = {
        {"search", "5", "--heights", "0,2,2,3"},
        {"search", "5", "--heights", "1,2,2,4"},
        {"search", "5", "--blocks", "5,3,3,2"},
        {"search", "5", "--heights", "2,2,2,2", "--not-antichain"},
        {"search", "5", "--heights", "2,2,3,3", "--containing", "1 0 2 0 3 0 4 5 0"},
        {"count", "5", "--heights", "1,2,2,4"},
    };
    for (const auto& arguments : refused) {
        const ProcessResult run = runBatchInFreshFolder(arguments);
        EXPECT_EQ(run.status, 2) << arguments[3] << " " << run.describe();
        EXPECT_NE(run.err, "") << arguments[3];
        EXPECT_EQ(run.out, "") << arguments[3];
    }
}

// count --heights of every profile of n = 4 to 6, and count --all, against
// the plain count of every 4-subset.
TEST(ProfileReference, CountsOfEveryProfileAreThePlainCounts) {
    for (int n = 4; n <= 6; ++n) {
        const std::vector<CountFixture> stored = readCountFixtures(n);
        std::int64_t allSets = 0;
        std::int64_t allOrbits = 0;
        for (const CountFixture& f : stored) {
            SCOPED_TRACE(std::to_string(n) + " " + profileName(f.heights));
            allSets += f.sets;
            allOrbits += f.orbits;
            const ProcessResult run =
                runBatchInFreshFolder({"count", std::to_string(n), "--heights", heightsArgument(f.heights), "--quiet"});
            ASSERT_EQ(run.status, 0) << run.describe() << "\n" << run.err;
            const auto records = recordsOf(run.out);
            ASSERT_EQ(records.size(), 1u) << run.out;
            EXPECT_EQ(field(records[0], "status"), "COMPLETE");
            EXPECT_EQ(field(records[0], "sets"), std::to_string(f.sets));
            EXPECT_EQ(field(records[0], "orbits"), std::to_string(f.orbits));
            EXPECT_EQ(parseOrbitSizes(field(records[0], "orbit_sizes")), f.orbitSizes);
            EXPECT_EQ(parseByType(field(records[0], "by_type")), f.byType);
        }
        // count --all: one record per profile (the same fields), the sum
        // of the sets and orbits over them the plain count's.
        SCOPED_TRACE("count " + std::to_string(n) + " --all");
        const ProcessResult all = runBatchInFreshFolder({"count", std::to_string(n), "--all", "--quiet"});
        ASSERT_EQ(all.status, 0) << all.describe() << "\n" << all.err;
        std::int64_t sets = 0;
        std::int64_t orbits = 0;
        for (const auto& record : recordsOf(all.out)) {
            if (record.count("sets") == 0 || record.count("orbits") == 0) continue;
            const std::string heights = record.count("heights") != 0 ? record.at("heights") : "";
            if (heights.empty() || heights == "all" || heights == "*") continue;  // a total line, if any
            sets += std::stoll(record.at("sets"));
            orbits += std::stoll(record.at("orbits"));
        }
        EXPECT_EQ(sets, allSets);
        EXPECT_EQ(orbits, allOrbits);
    }
}

// The files of the brute-force reference (tests/data/reference): their
// lines as the fixture tool writes them and as the tests read them back.
//
// profiles-N.tsv, one line per question:
//   n  heights  constraint  trial  set  ranks  candidates  unfiltered  generating
// heights "h1,h2,h3,h4" sorted; constraint "none", "not-antichain" or
// "containing P" (P in the list syntax); trial and set empty when no
// candidate generates; set the four in candidate order, list syntax, " ; "
// between them (with --containing P first); candidates those that pass the
// filter, unfiltered the profile's own.
//
// counts-N.tsv, one line per profile:
//   n  heights  sets  orbits  orbit_sizes  by_type
// orbit_sizes "size:orbits" ascending by size, "," between; by_type
// "t1,t2,t3,t4:orbits" with each member's type (block sizes descending,
// "+" between) and the four sorted descending as strings, "; " between,
// the keys ascending.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "plain_reference.h"

inline const std::string kProfileFixtureHeader =
    "n\theights\tconstraint\ttrial\tset\tranks\tcandidates\tunfiltered\tgenerating";
inline const std::string kCountFixtureHeader = "n\theights\tsets\torbits\torbit_sizes\tby_type";

// Every profile h1 <= h2 <= h3 <= h4 of heights 1..n-2, lexicographic.
std::vector<std::array<int, 4>> allProfiles(int n);

std::string profileFixtureLine(const PlainLattice& e, const ProfileQuery& query, const ProfileAnswer& answer);
std::string countFixtureLine(int n, const std::array<int, 4>& heights, const ProfileCount& count);

// One line of profiles-N.tsv read back.
struct ProfileFixture {
    int n = 0;
    std::array<int, 4> heights{};
    std::string constraint;      // as in the file
    bool notAntichain = false;
    std::string containing;      // P's list syntax, empty without
    std::int64_t trial = 0;      // 0 for none
    std::string set;
    std::array<int, 4> ranks{};
    std::int64_t candidates = 0;
    std::int64_t unfiltered = 0;
    std::int64_t generating = 0;
};

// One line of counts-N.tsv read back.
struct CountFixture {
    int n = 0;
    std::array<int, 4> heights{};
    std::int64_t sets = 0;
    std::int64_t orbits = 0;
    std::map<std::int64_t, std::int64_t> orbitSizes;
    std::map<std::array<std::string, 4>, std::int64_t> byType;
};

// The folder of the stored files (the source tree's tests/data/reference).
std::filesystem::path referenceFolder();

// The lines of a stored file; throws std::runtime_error on a malformed one.
std::vector<ProfileFixture> readProfileFixtures(int n);
std::vector<CountFixture> readCountFixtures(int n);

// The orbit_sizes and by_type fields of a count record (or of counts-N.tsv)
// as maps; by_type's four types sorted descending within each key.
std::map<std::int64_t, std::int64_t> parseOrbitSizes(const std::string& field);
std::map<std::array<std::string, 4>, std::int64_t> parseByType(const std::string& field);

// A brute-force reference for the searches and counts of height profiles,
// written from the definitions alone and sharing no code with the engine,
// the toolkit or quartex-batch: the tests hold the engine's answers against
// it, and its answers for n = 4 to 6 are kept in tests/data/reference.
//
// Partitions of {1,...,n} are label arrays (element i in block labels[i],
// blocks numbered by their least elements), ranked by the list order: the
// list syntax (blocks by least element, elements ascending, each block
// closed by 0) compared number by number. Joins and meets are tabled once
// for the small n where brute force is affordable (4 to 7).
//
// A search of a profile walks its candidates in the documented order (the
// first member a type representative of the prepared layer of the least
// height, positions increasing within each run of equal heights,
// lexicographic), keeps those that pass the filter (--not-antichain,
// --containing P) and closes each under join and meet until nothing new
// appears. A count closes every 4-subset of Eq(n) and finds each set's
// stabiliser by trying every permutation of {1,...,n}.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Eq(n) for the reference: the list, the heights, the layers, the operation
// tables and the action of every permutation on the ranks.
struct PlainLattice {
    int n = 0;
    int count = 0;                                 // B(n); ranks are 1..count
    std::vector<std::vector<std::uint8_t>> labels;  // by rank (0 unused)
    std::vector<std::vector<int>> words;            // by rank: the list syntax
    std::vector<int> height;                        // by rank: n minus the blocks
    std::vector<std::vector<int>> layer;            // by height: its ranks ascending
    std::vector<std::uint16_t> joinTable;           // (count + 1)^2, by ranks
    std::vector<std::uint16_t> meetTable;
    std::vector<std::vector<std::uint16_t>> permuted;  // by permutation: rank -> image rank
};

// Builds Eq(n) for 4 <= n <= 7 (the tables grow as B(n)^2; the
// permutations as n! B(n)). Reads and writes nothing else.
PlainLattice makePlainLattice(int n);

inline int plainJoin(const PlainLattice& e, int a, int b) {
    return e.joinTable[static_cast<std::size_t>(a) * static_cast<std::size_t>(e.count + 1) + static_cast<std::size_t>(b)];
}
inline int plainMeet(const PlainLattice& e, int a, int b) {
    return e.meetTable[static_cast<std::size_t>(a) * static_cast<std::size_t>(e.count + 1) + static_cast<std::size_t>(b)];
}

// a refines b: every block of a lies inside a block of b (their meet is a).
bool plainRefines(const PlainLattice& e, int a, int b);

// The number of partitions in the closure of the members under join and
// meet, grown pair by pair until nothing new appears (stops at count).
int plainClosureSize(const PlainLattice& e, const int* members, int m);
inline bool plainGenerates(const PlainLattice& e, const std::array<int, 4>& set) {
    return plainClosureSize(e, set.data(), 4) == e.count;
}

// The list syntax of rank r ("1 0 2 3 0"), and the rank of such a text (0
// when it names no partition of the lattice).
std::string plainText(const PlainLattice& e, int r);
int plainRankOf(const PlainLattice& e, const std::string& text);

// The block sizes of rank r, descending, joined by "+" (the record's type).
std::string plainTypeName(const PlainLattice& e, int r);

// The prepared layer of height h as the README describes it: the layer in
// list order, then, walking it from position 2 on, each partition of a type
// not seen before exchanged with the partition just after the
// representatives found so far. prepared[1..L]; R set to the types' number.
std::vector<int> plainPreparedLayer(const PlainLattice& e, int h, int& R);

// A question about one profile.
struct ProfileQuery {
    std::array<int, 4> heights{};  // any order; sorted by the reference
    bool notAntichain = false;     // keep sets with two comparable members
    int containing = 0;            // rank of P, or 0
    bool firstOnly = false;        // stop at the first generating candidate (generating then 1 or 0)
};

// The reference's answer.
struct ProfileAnswer {
    bool refused = false;          // the query is not a question (message says why)
    std::string message;
    std::int64_t candidates = 0;   // the candidates that pass the filter
    std::int64_t unfiltered = 0;   // the profile's candidates without the filter
    std::int64_t generating = 0;   // of those that pass, how many generate
    std::int64_t trial = 0;        // place of the first generating one, 0 when none
    std::array<int, 4> first{};    // its ranks in candidate order (P first with --containing)
};

// Walks the profile's candidates in the documented order and closes each
// that passes the filter. Reads only e.
ProfileAnswer plainProfileSearch(const PlainLattice& e, const ProfileQuery& query);

// The generating 4-subsets of one profile, with their orbits under the
// permutations of {1,...,n}.
struct ProfileCount {
    std::int64_t sets = 0;
    std::int64_t orbits = 0;
    std::map<std::int64_t, std::int64_t> orbitSizes;  // orbit size -> orbits
    // the four members' types, sorted descending as strings -> orbits
    std::map<std::array<std::string, 4>, std::int64_t> byType;
};

// Closes every 4-subset of Eq(n) (bottom and top included) and sums the
// generating ones by profile (the sorted heights). threads > 1 shares the
// first member's rank among threads. Reads only e.
std::map<std::array<int, 4>, ProfileCount> plainCountAll(const PlainLattice& e, int threads);

// The sorted heights of a profile as "h1,h2,h3,h4".
std::string profileName(const std::array<int, 4>& heights);

// Proper sublattices remembered by a count, and their images.
//
// A count closes every candidate (a, b, c, d) that no rule rejects and that
// is the least of its orbit, and at n = 9 most of its time goes into the
// closures that end proper: each combines every pair of its members, some
// 1000 to 1700 of them at h = 4. Many of those sublattices are met again,
// as such or as an image under a permutation of {1,...,n}.
//
// The rule. Let T be a proper sublattice holding a (found as [a, b', c', d']
// for an earlier candidate with the same first member) and g a permutation
// fixing a. Then T^g = {t^g : t in T} is a proper sublattice too (x -> x^g
// is an automorphism of Eq(n)), and it holds a^g = a. So when b, c and d lie
// in T^g, that is when b^h, c^h and d^h lie in T for h the inverse of g,
// [a, b, c, d] lies inside T^g and is not Eq(n). Mapping the candidate by
// the permutations fixing a (all of them when they are at most
// kProperImages, else that many) asks the question of those images of T
// at the cost of three rank lookups per permutation, instead of storing
// up to |Stab(a)| copies of each sublattice.
//
// The first member of a count's candidates is a type representative, so a
// library serves one first member for a long stretch of the walk; it starts
// again when the first member changes. Which sublattices it holds depends on
// the tasks its worker took, never the outcome: it only rejects candidates
// that are not generating, and a count counts only generating ones.
//
// Kept as an index from layer position to the sublattices holding it: row
// p has bit s set when sublattice s holds the partition at position p. A
// candidate's three rows ANDed find every sublattice holding all three.
#pragma once

#include <cstdint>
#include <vector>

#include "capacity.h"
#include "layer_view.h"

struct ProperLibrary {
    std::int32_t words;                   // words per row; 0: not prepared
    std::int32_t capacity;                // sublattices held at most (words * 64)
    std::vector<std::uint64_t> rows;      // by position p: rows[p * words ..] (L + 1 rows)
    std::int32_t held;                    // sublattices held
    std::int32_t next;                    // the slot the next one replaces once full
    std::int32_t usedWords;               // words of each row that may be nonzero
    LayerPosition firstMember;            // the first member every sublattice holds; 0: none
    // The permutations fixing the first member that the candidates are
    // mapped by (identity first): all of them when they are few, else a
    // fixed random choice.
    std::vector<std::uint8_t> images;     // kEngineMaxN entries each
    std::int32_t imageCount;
    // The layer positions of b and c under each of those permutations, for
    // the second and third members (imagesOfJ, imagesOfK) last asked about,
    // two a permutation, 0 until looked up: every fourth member of one
    // (j, k) is asked about with the same b and c.
    std::vector<LayerPosition> pairImages;
    LayerPosition imagesOfJ;
    LayerPosition imagesOfK;
};

// The most permutations a candidate is mapped by.
inline constexpr std::int32_t kProperImages = 512;

// The most sublattices a library keeps.
inline constexpr std::int32_t kProperSublattices = 1024;

// Sizes library for view's layer and empties it: it keeps at most `most`
// sublattices (a multiple of 64, at least 64), fewer where their rows would
// pass about 64 MiB (n = 12), but 64 at least.
void prepareProperLibrary(ProperLibrary& library, const LayerView& view, std::int32_t most = kProperSublattices);

// Makes library serve candidates with first member at position i: keeps it
// when it does, else empties it and lists the permutations fixing the
// partition at i. Writes library.
void properLibraryFor(ProperLibrary& library, const LayerView& view, LayerPosition i);

// Adds the proper sublattice given by the ranks members[0..count), which
// holds the first member library serves. Replaces the oldest sublattice
// when full. Writes library.
void addProperSublattice(ProperLibrary& library, const LayerView& view, const Rank* members, std::int32_t count);

// True when the partitions at positions j, k and l, mapped by one of the
// library's permutations, lie in one of its sublattices: then the candidate
// (first member, j, k, l) lies in a proper sublattice. Writes only the
// library's pairImages and what they are of.
bool properLibraryHolds(ProperLibrary& library, const LayerView& view, LayerPosition j, LayerPosition k,
                        LayerPosition l);

// Orbits of 4-sets of a layer under the permutations of {1,...,n}: the
// counting mode of the engine counts each orbit of generating sets once, at
// its least image, and weighs it by its size.
//
// The least image. The images of a 4-set, written as the sorted tuple of
// their layer positions, are ordered lexicographically; every orbit has
// exactly one least image. Its first position is the least position any
// member can be mapped to, the representative of one member's type, so at
// most R: the least image is a candidate (i, j, k, l) of the layer. Hence
// the orbits of generating 4-sets are exactly the generating candidates that
// are the least of their orbit, and counting those counts the orbits.
//
// The size of an orbit is n! / |G| for the set stabiliser G (the
// permutations mapping the set onto itself). For a generating set the
// pointwise stabiliser (the permutations fixing each member) is trivial:
// a permutation fixing every member fixes every partition of the sublattice
// they generate, and a permutation other than the identity moves some atom
// (decision.h, fixedByPermutation). So G acts faithfully on the four
// members: it embeds into S_4, and for each of the 24 rearrangements s of
// the members at most one permutation of {1,...,n} maps member m onto s(m)
// for every m (two would differ by a nontrivial element of the pointwise
// stabiliser). |G| is the number of rearrangements realised.
#pragma once

#include <cstdint>
#include <vector>

#include "blocks.h"
#include "capacity.h"
#include "symmetry.h"

struct LayerView;

// A permutation of {0,...,n-1} mapping from[q] onto to[q] for q < t (t is 1
// to 4), into image, or false when none does. The permutations mapping the
// from-partitions onto the to-partitions are the bijections of the blocks of
// their common refinements (the meets) that keep block sizes and, for each
// q, which blocks share a block of from[q] and of to[q]; a backtracking over
// the blocks finds one and lifts it element by element. Reads index only.
bool findMapping(const BlockIndex& index, const Rank* from, const Rank* to, int t, std::uint8_t* image);

// The order of the set stabiliser of a generating set of four ranks: the
// number of rearrangements of the four that a permutation realises (see
// above; only sound for a set whose pointwise stabiliser is trivial).
int setStabiliserOrder(const BlockIndex& index, const Rank* four);

// Scratch of the least-image test, kept by a worker from set to set.
struct OrbitScratch {
    Generators gens[2];                 // the stabilisers of the first two and three positions of the set
    std::vector<std::uint32_t> seen;    // position -> stamp of the last orbit walk that reached it
    std::vector<LayerPosition> queue;
    std::uint32_t stamp;
};

// Sizes scratch for a layer of L positions and empties it.
void prepareOrbitScratch(OrbitScratch& scratch, LayerPosition L);

// True when the set of t layer positions s[0] < ... < s[t-1] (t is 2 to 4)
// is the least image of its orbit, its images written as sorted t-tuples of
// positions and ordered lexicographically, as for 4-sets. The least image
// is found member by member along a stabiliser chain, branching on ties:
// the least first position is the least type representative of a member;
// given members x1..xm already sent to the positions s[0..m-1] by some
// permutation p, the least next position is the least over the other
// members y of the orbit minimum of p(y) under the stabiliser of the
// partitions at s[0..m-1] (every permutation sending x1..xm there is that
// stabiliser times p).
// Only prefixes equal to s's are followed: one below s ends the test (s is
// not least), one above cannot lead below s. Reads view; writes scratch.
bool isLeastOfOrbit(const LayerView& view, OrbitScratch& scratch, const LayerPosition* s, int t);

// Why a count may test the first two and three members alone: the least
// image of a 4-set begins with the least image of its first three members,
// and that with the least image of its first two (so a candidate (i, j, k, l)
// whose (i, j) or (i, j, k) is not least is not least either).
// Proof. Let S = {s0 < s1 < s2 < s3} and g a permutation whose image of
// T = {s0, s1, s2}, sorted as t0 < t1 < t2, is below (s0, s1, s2): t_q = s_q
// for q < m and t_m < s_m. Let u0 < u1 < u2 < u3 be g(S) sorted. For each
// q <= 2 the q + 1 positions t0..tq lie in g(S) and are at most tq, so
// u_q <= t_q. Hence u_q <= s_q for q < m and u_m < s_m: the first place
// where u and S differ is at most m, and u is smaller there, so g(S) is
// below S. The same argument takes a 3-set to its first two members.

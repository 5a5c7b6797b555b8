// why-no N H: a second argument, independent of the search, for the verdict of
// Eq(N) at height H (H = N minus the number of blocks): does some set of four
// partitions of height H generate Eq(N)?
//
// It enumerates the 4-sets of height-H partitions up to the symmetric group
// S_N, keeps those that pass three necessary conditions with short proofs,
// and closes each survivor plainly, by joins and meets, until nothing new
// comes. It shares no code with quartex's engine and links nothing but the
// standard library, so that a referee can read it alone.
//
// ---- The conditions ----------------------------------------------------------
//
// A set S generates Eq(N) only if it lies in no proper sublattice. Each
// condition names a proper sublattice that holds S when it fails.
//
// (A) No anchored pair. For distinct x, y let D(x, y) be the partitions in
//     which x is a singleton or x lies in one block with y. D(x, y) is a
//     sublattice: in a meet the block of x is the intersection of its two
//     blocks, so it is {x} when one of them is and holds y when both do; in a
//     join the block of x is {x} when both are, and holds y as soon as one
//     does. It is proper for N >= 3: the partition whose one block of two is
//     {x, z}, z != y, is not in it. So S generates only if no (x, y) has, in
//     every member, x a singleton or x ~ y. (This holds in particular when x
//     and y share a block in all four, so the meet of the four is the bottom.)
//     Consequences used to prune (never to reject a set the condition keeps):
//     every element x is moved (lies in a block of two or more) by at least
//     two members. Were x moved by none, (x, y) would be anchored for every
//     y; were it moved by one, P, then (x, y) with y in x's block of P would
//     be. A member of height H moves at most 2H elements (a block of s >= 2
//     elements adds s - 1 >= s / 2 to the height).
// (B) The join of the four is the top. Else S lies in the ideal below their
//     join, a sublattice without the top.
// (C) No permutation other than the identity fixes all four. A permutation g
//     with g(P) = P for every member P fixes every join and meet of fixed
//     partitions, so every partition of the closure. But g moves some x to
//     y != x; take a third element w, neither x nor y (N >= 3). The atom
//     {x, w} (the partition whose one block of two is {x, w}) goes to the
//     atom {y, g(w)}, another one, as y is neither x nor w. So {x, w} is not
//     in the closure, and S does not generate.
//
// Condition (A) with N = 11, H = 3 already leaves little room: every one of
// the 11 elements is moved twice, 22 places, and four members give 24 at
// most.
//
// ---- The closure ---------------------------------------------------------------
//
// The plain closure: start from the four, and combine every element of the
// list with every earlier one by join and meet, adding what is new, until the
// list is exhausted. The set generates exactly when the closure holds every
// atom (a partition with one block of two and singletons otherwise): every
// partition but the bottom is a join of atoms, and the bottom is the meet of
// two atoms on disjoint pairs (N >= 4). The closure stops early once every
// atom is in (a YES); for a NO it runs to the end, and reports its size.
//
// ---- The enumeration up to S_N ---------------------------------------------------
//
// Types. The type of a partition is the list of its block sizes of two or
// more, largest first. Types are ordered: more such blocks first, then the
// list compared lexicographically. The representative of a type, rep(T),
// puts its blocks on consecutive elements from 0, largest first.
//
// Exhaustiveness. Let S be a 4-set that passes (A)-(C) (or any 4-set: the
// prunes below reject only sets that fail (A)). Let T1 be the least type
// among its members and M a member of type T1. A permutation g0 maps M onto
// rep(T1) (same type), so g0(S) = {P1, A, B, C} with P1 = rep(T1) and A, B, C
// of types >= T1. Let G1 be the stabiliser of P1 in S_N. A lies in the
// G1-orbit of exactly one orbit representative P2 (we take the member of the
// layer with the least index in each orbit), so h1(A) = P2 for some h1 in G1.
// With G2 the stabiliser of P1 and P2, h1(B) lies in the G2-orbit of one
// representative P3, h2 h1(B) = P3 with h2 in G2. With G3 the stabiliser of
// P1, P2, P3, the partition h2 h1(C) has a least image P4 in its G3-orbit,
// h3 h2 h1(C) = P4 with h3 in G3. So the image h3 h2 h1 g0(S) is
// {P1, P2, P3, P4} with P2, P3 orbit representatives at their level and P4
// the least of its G3-orbit: the loops below visit it. Every orbit of 4-sets
// is visited (perhaps several times, once per ordering of its members that
// starts with a member of type T1), and as the conditions are invariant under
// S_N, no orbit that passes is missed.
//
// The stabilisers. G1 is found by brute force with pruning: a permutation is
// built element by element, each new image chosen so that i ~ j in P1 exactly
// when g(i) ~ g(j) in P1, for every j placed before; a bijection that keeps
// the relation of P1 maps P1 onto itself, and every such permutation is built.
// Its size is checked against the orbit-stabiliser count N! / #(type T1 in the
// layer). G2 and G3 are the members of G1 (and G2) that fix P2 (and P3),
// checked one by one.
//
// Counting orbits. Each visited set that passes gets a canonical form: over
// every member M of type T1, and every permutation g with g(M) = P1 (these
// are h g_M with h in G1 and g_M one fixed such map), the three others'
// images as layer indices, sorted; the least such triple. Two sets in one
// S_N-orbit give the same collection of images, and a set is in the orbit of
// its canonical form, so the number of distinct forms is the number of orbits.
// Only the passing sets get forms and closures.
//
// Two checks of this, printed with the counts. At every n: a set orbit
// stands for 6 m1 |K| / |Aut| visits (m1 its members of type T1, K the
// permutations fixing each member, Aut those fixing the set), and the sum
// over the orbits must be the number of visits. With --check (N <= 8): the
// orbit sizes N! / |Aut|, by all N! permutations, must add up to the number
// of 4-sets passing (A), counted one by one.

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kMaxN = 12;

using Mask = std::uint32_t;
using Perm = std::array<std::uint8_t, kMaxN>;

// A partition of {0..n-1}: lab[i] is the block number of i in first-occurrence
// order (lab[0] = 0), of[i] the mask of i's block, key the labels 4 bits each.
struct Part {
    std::uint8_t lab[kMaxN];
    Mask of[kMaxN];
    std::uint64_t key;
    Mask moved;            // elements in blocks of two or more
    Mask anchored[kMaxN];  // y with (x singleton or x ~ y), for each x, y != x
    int type;              // index into the list of types
};

// Fills of, key, moved and anchored from lab. Reads n.
void finishPart(Part& p, int n) {
    const Mask full = (Mask{1} << n) - 1;
    p.key = 0;
    for (int i = 0; i < n; ++i) p.key |= std::uint64_t{p.lab[i]} << (4 * i);
    for (int i = 0; i < n; ++i) {
        Mask m = 0;
        for (int j = 0; j < n; ++j)
            if (p.lab[j] == p.lab[i]) m |= Mask{1} << j;
        p.of[i] = m;
    }
    p.moved = 0;
    for (int i = 0; i < n; ++i) {
        const Mask self = Mask{1} << i;
        if (p.of[i] != self) p.moved |= self;
        p.anchored[i] = (p.of[i] == self ? full : p.of[i]) & ~self;
    }
}

// Renumbers arbitrary labels lab[0..n-1] in first-occurrence order.
void normalise(std::uint8_t* lab, int n) {
    std::uint8_t map[kMaxN];
    std::memset(map, 0xff, sizeof map);
    std::uint8_t next = 0;
    for (int i = 0; i < n; ++i) {
        if (map[lab[i]] == 0xff) map[lab[i]] = next++;
        lab[i] = map[lab[i]];
    }
}

// The key of g(p): element g(i) gets i's block. Reads p, g, n.
std::uint64_t imageKey(const Part& p, const std::uint8_t* g, int n) {
    std::uint8_t lab[kMaxN];
    for (int i = 0; i < n; ++i) lab[g[i]] = p.lab[i];
    normalise(lab, n);
    std::uint64_t key = 0;
    for (int i = 0; i < n; ++i) key |= std::uint64_t{lab[i]} << (4 * i);
    return key;
}

// Key -> index of the layer, open addressing (the layer is fixed).
struct Index {
    std::vector<std::uint64_t> keys;
    std::vector<std::int32_t> at;
    std::uint64_t mask = 0;
};
// A hash of a key (spreads the 4-bit labels over the table's bits).
std::uint64_t mix(std::uint64_t k) {
    k ^= k >> 31;
    k *= 0x9E3779B97F4A7C15ULL;
    k ^= k >> 29;
    return k;
}
// Fills ix with the keys of layer, at least four slots per key. Writes ix.
void buildIndex(Index& ix, const std::vector<Part>& layer) {
    std::uint64_t size = 1;
    while (size < 4 * layer.size() + 16) size <<= 1;
    ix.keys.assign(size, ~std::uint64_t{0});
    ix.at.assign(size, -1);
    ix.mask = size - 1;
    for (std::size_t q = 0; q < layer.size(); ++q) {
        std::uint64_t s = mix(layer[q].key) & ix.mask;
        while (ix.at[s] >= 0) s = (s + 1) & ix.mask;
        ix.keys[s] = layer[q].key;
        ix.at[s] = static_cast<std::int32_t>(q);
    }
}
// The index of the key, or -1 when it is not in the layer.
std::int32_t lookup(const Index& ix, std::uint64_t key) {
    std::uint64_t s = mix(key) & ix.mask;
    while (ix.at[s] >= 0) {
        if (ix.keys[s] == key) return ix.at[s];
        s = (s + 1) & ix.mask;
    }
    return -1;
}

// The index of g(layer[q]) (always in the layer: permutations keep heights).
std::int32_t imageOf(const std::vector<Part>& layer, const Index& ix, std::int32_t q, const std::uint8_t* g, int n) {
    const std::int32_t r = lookup(ix, imageKey(layer[q], g, n));
    if (r < 0) {
        std::fprintf(stderr, "internal error: an image left the layer\n");
        std::exit(3);
    }
    return r;
}

// Every partition of {0..n-1} with n - h blocks, in the order of their
// labels (restricted growth strings, lexicographically). Writes layer.
void listLayer(int n, int h, std::vector<Part>& layer) {
    Part p{};
    const int blocks = n - h;
    // Depth-first over restricted growth strings: lab[i] <= 1 + max(lab[<i]).
    struct Rec {
        static void go(int i, int used, int n, int blocks, Part& p, std::vector<Part>& out) {
            if (used + (n - i) < blocks || used > blocks) return;
            if (i == n) {
                if (used == blocks) {
                    finishPart(p, n);
                    out.push_back(p);
                }
                return;
            }
            for (int b = 0; b <= used && b < blocks; ++b) {
                p.lab[i] = static_cast<std::uint8_t>(b);
                go(i + 1, b == used ? used + 1 : used, n, blocks, p, out);
            }
        }
    };
    Rec::go(0, 0, n, blocks, p, layer);
}

// Block sizes of two or more, largest first.
std::vector<int> typeOf(const Part& p, int n) {
    std::vector<int> sizes(n, 0);
    for (int i = 0; i < n; ++i) ++sizes[p.lab[i]];
    std::vector<int> t;
    for (int s : sizes)
        if (s >= 2) t.push_back(s);
    std::sort(t.rbegin(), t.rend());
    return t;
}

// The order of types: more blocks of two or more first, then lexicographic.
bool typeBefore(const std::vector<int>& a, const std::vector<int>& b) {
    if (a.size() != b.size()) return a.size() > b.size();
    return a < b;
}

// rep(T): blocks on consecutive elements from 0, largest first.
Part representative(const std::vector<int>& t, int n) {
    Part p{};
    int e = 0;
    std::uint8_t b = 0;
    for (int s : t) {
        for (int k = 0; k < s; ++k) p.lab[e++] = b;
        ++b;
    }
    while (e < n) p.lab[e++] = b++;
    finishPart(p, n);
    return p;
}

// Every permutation g of {0..n-1} with g(p) = p: built element by element,
// keeping "i ~ j in p exactly when g(i) ~ g(j) in p" for each earlier j.
void stabiliser(const Part& p, int n, std::vector<Perm>& out) {
    Perm g{};
    Mask used = 0;
    struct Rec {
        static void go(int i, const Part& p, int n, Perm& g, Mask& used, std::vector<Perm>& out) {
            if (i == n) {
                out.push_back(g);
                return;
            }
            for (int v = 0; v < n; ++v) {
                if (used & (Mask{1} << v)) continue;
                bool ok = true;
                for (int j = 0; j < i && ok; ++j) {
                    const bool same = p.lab[i] == p.lab[j];
                    const bool sameImage = p.lab[v] == p.lab[g[j]];
                    ok = same == sameImage;
                }
                if (!ok) continue;
                g[i] = static_cast<std::uint8_t>(v);
                used |= Mask{1} << v;
                go(i + 1, p, n, g, used, out);
                used &= ~(Mask{1} << v);
            }
        }
    };
    Rec::go(0, p, n, g, used, out);
}

// A permutation mapping p onto q (same type): the blocks of each, sorted by
// size (largest first, then least element), matched in order, then element
// by element. Writes g.
void mapOnto(const Part& p, const Part& q, int n, std::uint8_t* g) {
    auto blocksOf = [n](const Part& x) {
        std::vector<Mask> bs;
        for (int i = 0; i < n; ++i)
            if (x.of[i] && __builtin_ctz(x.of[i]) == i) bs.push_back(x.of[i]);
        std::stable_sort(bs.begin(), bs.end(),
                         [](Mask a, Mask b) { return __builtin_popcount(a) > __builtin_popcount(b); });
        return bs;
    };
    const std::vector<Mask> a = blocksOf(p), b = blocksOf(q);
    for (std::size_t k = 0; k < a.size(); ++k) {
        Mask x = a[k], y = b[k];
        while (x) {
            g[__builtin_ctz(x)] = static_cast<std::uint8_t>(__builtin_ctz(y));
            x &= x - 1;
            y &= y - 1;
        }
    }
}

// ---- Joins, meets and the plain closure ----------------------------------------

// A partition as block masks for the closure.
struct Blocks {
    Mask of[kMaxN];
};

// The meet: the block of an element is the intersection of its blocks in a and b.
Blocks meetOf(const Blocks& a, const Blocks& b, int n) {
    Blocks m{};
    for (int i = 0; i < n; ++i) m.of[i] = a.of[i] & b.of[i];
    return m;
}

// The join: the block of an element is everything linked to it by a chain of
// blocks of a and b.
Blocks joinOf(const Blocks& a, const Blocks& b, int n) {
    Blocks j{};
    Mask placed = 0;
    const Mask full = (Mask{1} << n) - 1;
    while (placed != full) {
        Mask block = Mask{1} << __builtin_ctz(~placed);
        Mask grown = 0;
        while (grown != block) {
            grown = block;
            for (Mask r = grown; r; r &= r - 1) block |= a.of[__builtin_ctz(r)] | b.of[__builtin_ctz(r)];
        }
        for (Mask r = block; r; r &= r - 1) j.of[__builtin_ctz(r)] = block;
        placed |= block;
    }
    return j;
}

// The least element of each element's block, 4 bits each.
std::uint64_t keyOfBlocks(const Blocks& b, int n) {
    std::uint64_t key = 0;
    for (int i = 0; i < n; ++i) key |= std::uint64_t(__builtin_ctz(b.of[i])) << (4 * i);
    return key;
}

// One block of two elements, the others singletons.
bool isAtom(const Blocks& b, int n) {
    int moved = 0;
    for (int i = 0; i < n; ++i) {
        const int s = __builtin_popcount(b.of[i]);
        if (s > 2) return false;
        if (s == 2) ++moved;
    }
    return moved == 2;
}

struct ClosureResult {
    bool generates;
    std::int64_t size;  // partitions in the closure (when it stopped early, so far)
    std::int64_t atoms;
};

// The closure of the four under join and meet, by the definitions; stops once
// every atom is in. Reads the four; keeps its own list.
ClosureResult closeFour(const Part* const four[4], int n) {
    std::vector<Blocks> list;
    std::unordered_map<std::uint64_t, char> seen;
    seen.reserve(1 << 16);
    const std::int64_t allAtoms = std::int64_t(n) * (n - 1) / 2;
    std::int64_t atoms = 0;
    auto add = [&](const Blocks& b) {
        if (seen.emplace(keyOfBlocks(b, n), 1).second) {
            list.push_back(b);
            if (isAtom(b, n)) ++atoms;
        }
    };
    for (int k = 0; k < 4; ++k) {
        Blocks b{};
        for (int i = 0; i < n; ++i) b.of[i] = four[k]->of[i];
        add(b);
    }
    for (std::size_t i = 0; i < list.size() && atoms < allAtoms; ++i) {
        for (std::size_t j = 0; j < i && atoms < allAtoms; ++j) {
            const Blocks a = list[i], b = list[j];
            add(joinOf(a, b, n));
            add(meetOf(a, b, n));
        }
    }
    return ClosureResult{atoms == allAtoms, static_cast<std::int64_t>(list.size()), atoms};
}

// ---- The search for orbits ---------------------------------------------------------

// The layer and what every thread reads of it.
struct Layer {
    int n = 0, h = 0;
    Mask full = 0;
    std::vector<Part> parts;
    Index ix;
    std::vector<std::vector<int>> types;  // in their order
    std::vector<std::int64_t> ofType;     // partitions of each type
};

// A set in canonical form: the type T1 (whose representative is the first
// member) and the layer indices of the other three, sorted.
struct Canon {
    int type;
    std::int32_t q[3];
    bool operator<(const Canon& o) const {
        if (type != o.type) return type < o.type;
        return std::lexicographical_compare(q, q + 3, o.q, o.q + 3);
    }
    bool operator==(const Canon& o) const { return type == o.type && std::equal(q, q + 3, o.q); }
};

// A visited set that passes (A), with the invariant answers to (B) and (C).
struct Found {
    Canon form;
    bool joinIsTop;
    bool fixedByOther;
    std::int64_t fixingAll;  // |K|: the permutations fixing every member (the identity too)
    std::int64_t fixingSet;  // |Aut|: the permutations mapping the set onto itself
    int firstType;           // m1: the members of type T1
};

// One least type T1: its representative P1, the stabiliser G1, the layer
// members allowed beside it (types not before T1) and the representatives of
// the G1-orbits among them that the count of moved elements allows as P2.
struct FirstMember {
    int type;
    std::int32_t p1;
    Part rep;
    std::vector<Perm> g1;
    std::vector<std::int32_t> cand;
    std::vector<std::int32_t> reps2;
};

// Orbit representatives (least index of each orbit) of group on cand, of
// those keep accepts (keep must be constant on orbits). mark is scratch of
// the layer's size. Writes reps.
template <class Keep>
void orbitReps(const Layer& L, const std::vector<std::int32_t>& cand, const std::vector<Perm>& group, Keep&& keep,
               std::vector<char>& mark, std::vector<std::int32_t>& reps) {
    std::fill(mark.begin(), mark.end(), 0);
    reps.clear();
    for (std::int32_t q : cand) {
        if (mark[q]) continue;
        for (const Perm& g : group) mark[imageOf(L.parts, L.ix, q, g.data(), L.n)] = 1;
        if (keep(q)) reps.push_back(q);
    }
}

// The members of group that fix layer member q. Writes out.
void fixing(const Layer& L, const std::vector<Perm>& group, std::int32_t q, std::vector<Perm>& out) {
    out.clear();
    for (const Perm& g : group)
        if (imageOf(L.parts, L.ix, q, g.data(), L.n) == q) out.push_back(g);
}

// The canonical form of {members} whose least type is that of F (see the
// comment at the top). On the way it counts the permutations g with
// g({members}) = the canonical set: each maps one member M of type T1 to P1,
// so each is one of the h g_M tried, and their number is |Aut|, the order of
// the set's stabiliser. Writes fixingSet.
Canon canonicalForm(const Layer& L, const FirstMember& F, const std::int32_t* members, std::int64_t& fixingSet) {
    Canon best{F.type, {INT32_MAX, INT32_MAX, INT32_MAX}};
    fixingSet = 0;
    for (int m = 0; m < 4; ++m) {
        if (L.parts[members[m]].type != F.type) continue;
        std::uint8_t gm[kMaxN];
        mapOnto(L.parts[members[m]], F.rep, L.n, gm);
        for (const Perm& hh : F.g1) {
            std::uint8_t g[kMaxN];
            for (int i = 0; i < L.n; ++i) g[i] = hh[gm[i]];
            std::int32_t tri[3];
            int k = 0;
            for (int o = 0; o < 4; ++o)
                if (o != m) tri[k++] = imageOf(L.parts, L.ix, members[o], g, L.n);
            std::sort(tri, tri + 3);
            if (std::lexicographical_compare(tri, tri + 3, best.q, best.q + 3)) {
                std::copy(tri, tri + 3, best.q);
                fixingSet = 0;
            }
            if (std::equal(tri, tri + 3, best.q)) ++fixingSet;
        }
    }
    return best;
}

// (B): the block of element 0 in the join of the four is everything.
bool joinIsTop(const Layer& L, const std::int32_t* members) {
    Mask block = 1, grown = 0;
    while (grown != block) {
        grown = block;
        for (Mask r = grown; r; r &= r - 1) {
            const int x = __builtin_ctz(r);
            for (int o = 0; o < 4; ++o) block |= L.parts[members[o]].of[x];
        }
    }
    return block == L.full;
}

// Shared between the threads of the enumeration.
struct Shared {
    std::atomic<std::size_t> nextItem{0};
    std::atomic<bool> stop{false};  // --first: a generating set was found
    std::mutex lock;
    std::vector<Found> found;        // every visited set passing (A) (not with --first)
    std::int64_t visits = 0;         // visits passing (A)
    std::int64_t closedFirst = 0;    // --first: sets closed
    bool haveGenerating = false;
    std::int32_t generating[4] = {0, 0, 0, 0};
    std::size_t itemsDone = 0;
};

// One item: the first member F and its second member p2. Walks the third
// members (G2-orbit representatives) and the fourth (least of their
// G3-orbit), keeps what passes (A). With first, closes each set passing
// (A)-(C) at once and stops at a generating one. Writes local results into
// shared under its lock.
void runItem(const Layer& L, const FirstMember& F, std::int32_t p2, bool first, Shared& shared,
             std::vector<char>& mark) {
    const int n = L.n, h = L.h;
    const std::int32_t p1 = F.p1;
    std::vector<Perm> g2, g3;
    std::vector<std::int32_t> reps3;
    std::vector<Found> found;
    std::int64_t visits = 0, closed = 0;
    fixing(L, F.g1, p2, g2);
    orbitReps(
        L, F.cand, g2,
        [&](std::int32_t q) {
            if (q == p2) return false;
            const Mask a = L.parts[p1].moved, b = L.parts[p2].moved, c = L.parts[q].moved;
            if ((L.full & ~(a | b | c)) != 0) return false;  // moved by none: P4 cannot make it twice
            const int twice = __builtin_popcount((a & b) | (a & c) | (b & c));
            const int once = __builtin_popcount(a | b | c) - twice;
            return once <= 2 * h;  // P4 must move each of them
        },
        mark, reps3);
    for (std::int32_t p3 : reps3) {
        if (shared.stop.load(std::memory_order_relaxed)) break;
        fixing(L, g2, p3, g3);
        Mask anch3[kMaxN];
        for (int x = 0; x < n; ++x)
            anch3[x] = L.parts[p1].anchored[x] & L.parts[p2].anchored[x] & L.parts[p3].anchored[x];
        for (std::int32_t p4 : F.cand) {
            if (p4 == p2 || p4 == p3) continue;
            const Part& d = L.parts[p4];
            bool anchoredPair = false;
            for (int x = 0; x < n && !anchoredPair; ++x) anchoredPair = (anch3[x] & d.anchored[x]) != 0;
            if (anchoredPair) continue;  // fails (A)
            // P4 must be the least of its G3-orbit; on the way, see whether a
            // permutation other than the identity fixes it, and so all four (C).
            bool least = true, fixedByOther = false;
            std::int64_t fixingAll = 0;
            for (const Perm& g : g3) {
                const std::int32_t r = imageOf(L.parts, L.ix, p4, g.data(), n);
                if (r < p4) {
                    least = false;
                    break;
                }
                if (r == p4) {
                    ++fixingAll;
                    bool identity = true;
                    for (int i = 0; i < n && identity; ++i) identity = g[i] == i;
                    if (!identity) fixedByOther = true;
                }
            }
            if (!least) continue;
            ++visits;
            const std::int32_t members[4] = {p1, p2, p3, p4};
            const bool top = joinIsTop(L, members);
            if (first) {
                if (!top || fixedByOther) continue;
                const Part* four[4] = {&L.parts[p1], &L.parts[p2], &L.parts[p3], &L.parts[p4]};
                ++closed;
                if (closeFour(four, n).generates) {
                    std::lock_guard<std::mutex> guard(shared.lock);
                    if (!shared.haveGenerating) {
                        shared.haveGenerating = true;
                        std::copy(members, members + 4, shared.generating);
                    }
                    shared.stop = true;
                    break;
                }
                continue;
            }
            std::int64_t fixingSet = 0;
            const Canon form = canonicalForm(L, F, members, fixingSet);
            int firstType = 0;
            for (int o = 0; o < 4; ++o) firstType += L.parts[members[o]].type == F.type;
            found.push_back(Found{form, top, fixedByOther, fixingAll, fixingSet, firstType});
        }
        if (first && shared.stop.load()) break;
    }
    std::lock_guard<std::mutex> guard(shared.lock);
    shared.found.insert(shared.found.end(), found.begin(), found.end());
    shared.visits += visits;
    shared.closedFirst += closed;
    ++shared.itemsDone;
}

// The partition in the notation of the records: blocks listed by their least
// element, each ended by 0, elements 1-based.
std::string shown(const Part& p, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        if (__builtin_ctz(p.of[i]) != i) continue;
        for (Mask r = p.of[i]; r; r &= r - 1) s += std::to_string(__builtin_ctz(r) + 1) + " ";
        s += "0 ";
    }
    if (!s.empty()) s.pop_back();
    return s;
}

// --check (n <= 8): every orbit's size n! / |setwise stabiliser| by all n!
// permutations, summed over the orbits passing (A), against the number of
// 4-subsets of the layer passing (A) counted one by one. A missed orbit makes
// the sum too small, an orbit counted twice too large. Prints both; true when
// they agree.
bool checkByAllPermutations(const Layer& L, const std::vector<Found>& orbits) {
    const int n = L.n;
    std::int64_t factorial = 1;
    for (int i = 2; i <= n; ++i) factorial *= i;
    std::int64_t sum = 0;
    for (const Found& f : orbits) {
        const std::int32_t p1 = lookup(L.ix, representative(L.types[f.form.type], n).key);
        std::int32_t set[4] = {p1, f.form.q[0], f.form.q[1], f.form.q[2]};
        std::sort(set, set + 4);
        std::uint8_t g[kMaxN];
        for (int i = 0; i < n; ++i) g[i] = static_cast<std::uint8_t>(i);
        std::int64_t fixing = 0;
        do {
            std::int32_t img[4];
            for (int o = 0; o < 4; ++o) img[o] = imageOf(L.parts, L.ix, set[o], g, n);
            std::sort(img, img + 4);
            if (std::equal(img, img + 4, set)) ++fixing;
        } while (std::next_permutation(g, g + n));
        sum += factorial / fixing;
    }
    std::int64_t plain = 0;
    const std::int32_t size = static_cast<std::int32_t>(L.parts.size());
    Mask a1[kMaxN], a2[kMaxN], a3[kMaxN];
    for (std::int32_t i = 0; i < size; ++i) {
        for (int x = 0; x < n; ++x) a1[x] = L.parts[i].anchored[x];
        for (std::int32_t j = i + 1; j < size; ++j) {
            for (int x = 0; x < n; ++x) a2[x] = a1[x] & L.parts[j].anchored[x];
            for (std::int32_t k = j + 1; k < size; ++k) {
                for (int x = 0; x < n; ++x) a3[x] = a2[x] & L.parts[k].anchored[x];
                for (std::int32_t l = k + 1; l < size; ++l) {
                    bool anchoredPair = false;
                    for (int x = 0; x < n && !anchoredPair; ++x)
                        anchoredPair = (a3[x] & L.parts[l].anchored[x]) != 0;
                    if (!anchoredPair) ++plain;
                }
            }
        }
    }
    std::printf("check: 4-sets passing (A) one by one: %lld; sum of the orbit sizes: %lld; %s\n",
                static_cast<long long>(plain), static_cast<long long>(sum), plain == sum ? "agree" : "DISAGREE");
    return plain == sum;
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: why-no N H [--threads T] [--first] [--check] [--sets FILE]\n"
        "  every orbit under S_N of 4-sets of partitions of height H of {1..N} that\n"
        "  passes the conditions (A)-(C), each closed by joins and meets\n"
        "  --first   stop at the first generating set (for a YES; no orbit counts)\n"
        "  --check   N <= 8: check the orbits found against all N! permutations\n"
        "  --sets FILE  write every closed set, one a line, with its closure's size\n"
        "               (for quartex-batch generates N --sets FILE)\n";
    std::vector<std::string> args(argv + 1, argv + argc);
    int threads = 1;
    bool first = false, check = false;
    std::string setsFile;
    std::vector<int> numbers;
    for (std::size_t a = 0; a < args.size(); ++a) {
        if (args[a] == "--first") first = true;
        else if (args[a] == "--check") check = true;
        else if (args[a] == "--threads" && a + 1 < args.size()) threads = std::atoi(args[++a].c_str());
        else if (args[a] == "--sets" && a + 1 < args.size() && !args[a + 1].empty()) setsFile = args[++a];
        else if (!args[a].empty() && args[a].find_first_not_of("0123456789") == std::string::npos)
            numbers.push_back(std::atoi(args[a].c_str()));
        else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (numbers.size() != 2 || threads < 1 || threads > 64) {
        std::fputs(usage, stderr);
        return 2;
    }
    const int n = numbers[0], h = numbers[1];
    if (n < 4 || n > kMaxN || h < 1 || h > n - 1 || (check && (n > 8 || first)) || (first && !setsFile.empty())) {
        std::fprintf(stderr,
                     "why-no: N must lie in 4..%d and H in 1..N-1; --check needs N <= 8; --check and --sets not "
                     "with --first\n",
                     kMaxN);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };

    Layer L;
    L.n = n;
    L.h = h;
    L.full = (Mask{1} << n) - 1;
    listLayer(n, h, L.parts);
    buildIndex(L.ix, L.parts);
    for (const Part& p : L.parts) L.types.push_back(typeOf(p, n));
    std::sort(L.types.begin(), L.types.end(), typeBefore);
    L.types.erase(std::unique(L.types.begin(), L.types.end()), L.types.end());
    L.ofType.assign(L.types.size(), 0);
    for (Part& p : L.parts) {
        p.type = static_cast<int>(std::find(L.types.begin(), L.types.end(), typeOf(p, n)) - L.types.begin());
        ++L.ofType[p.type];
    }
    std::int64_t factorial = 1;
    for (int i = 2; i <= n; ++i) factorial *= i;

    std::printf("why-no %d %d: 4-sets of partitions of height %d of {1..%d}, up to S_%d\n", n, h, h, n, n);
    std::printf("layer: %zu partitions of %zu types\n", L.parts.size(), L.types.size());

    // The first members, one per type, and their second members.
    std::vector<FirstMember> firsts(L.types.size());
    std::vector<char> mark(L.parts.size(), 0);
    std::vector<std::pair<std::size_t, std::int32_t>> items;
    for (std::size_t t = 0; t < L.types.size(); ++t) {
        FirstMember& F = firsts[t];
        F.type = static_cast<int>(t);
        F.rep = representative(L.types[t], n);
        F.p1 = lookup(L.ix, F.rep.key);
        F.g1.reserve(static_cast<std::size_t>(factorial / L.ofType[t]));  // its size, if the count is right
        stabiliser(F.rep, n, F.g1);
        if (factorial / static_cast<std::int64_t>(F.g1.size()) != L.ofType[t]) {
            std::fprintf(stderr, "internal error: a stabiliser of %zu for a type of %lld partitions\n", F.g1.size(),
                         static_cast<long long>(L.ofType[t]));
            return 3;
        }
        for (std::size_t q = 0; q < L.parts.size(); ++q)
            if (L.parts[q].type >= F.type && static_cast<std::int32_t>(q) != F.p1)
                F.cand.push_back(static_cast<std::int32_t>(q));
        const Mask a = L.parts[F.p1].moved;
        orbitReps(
            L, F.cand, F.g1,
            [&](std::int32_t q) {
                // P3 and P4 move each element at most once and at most 2h elements each.
                const Mask b = L.parts[q].moved;
                const int none = __builtin_popcount(L.full & ~(a | b));
                const int once = __builtin_popcount(a ^ b);
                return 2 * none + once <= 2 * 2 * h;
            },
            mark, F.reps2);
        std::string shownType;
        for (int s : L.types[t]) shownType += (shownType.empty() ? "" : ",") + std::to_string(s);
        std::printf("first member of type (%s): %lld partitions, stabiliser of %zu permutations, %zu second members\n",
                    shownType.c_str(), static_cast<long long>(L.ofType[t]), F.g1.size(), F.reps2.size());
        for (std::int32_t p2 : F.reps2) items.emplace_back(t, p2);
        if (F.reps2.empty()) std::vector<Perm>().swap(F.g1);  // no item will read it
    }
    std::fflush(stdout);

    Shared shared;
    auto worker = [&] {
        std::vector<char> scratch(L.parts.size(), 0);
        for (;;) {
            const std::size_t k = shared.nextItem.fetch_add(1);
            if (k >= items.size() || shared.stop.load()) return;
            runItem(L, firsts[items[k].first], items[k].second, first, shared, scratch);
        }
    };
    {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) pool.emplace_back(worker);
        for (std::thread& t : pool) t.join();
    }
    const double enumSeconds = elapsed();

    if (first) {
        std::printf("sets closed (no orbit counts with --first): %lld\n", static_cast<long long>(shared.closedFirst));
        if (shared.haveGenerating) {
            std::printf("generating set:");
            for (int o = 0; o < 4; ++o) std::printf("%s %s", o ? " ;" : "", shown(L.parts[shared.generating[o]], n).c_str());
            std::printf("\nverdict: YES\n");
        } else {
            std::printf("verdict: NO\n");
        }
        std::printf("time: %.3f s on %d threads\n", elapsed(), threads);
        return 0;
    }

    std::vector<Found>& found = shared.found;
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.form < b.form; });
    // The visits against the orbits. Each visit is the one representative
    // of an orbit of ordered 4-tuples (P1, P2, P3, P4) (no two visits lie in
    // one orbit: a permutation between them fixes P1, so P2, a representative,
    // then P3, then P4, the least of its orbit), and a set orbit holds
    // 6 m1 orderings that start with one of its m1 members of type T1, on
    // which its symmetries act as Aut / K, freely. So it stands for
    // 6 m1 |K| / |Aut| visits, and these must add up to the visits; the
    // visits of one form must agree on everything invariant.
    std::int64_t expectedVisits = 0;
    bool visitsAgree = true;
    for (std::size_t a = 0, b = 0; a < found.size(); a = b) {
        const Found& f = found[a];
        for (b = a; b < found.size() && found[b].form == f.form; ++b) {
            const Found& g = found[b];
            if (g.joinIsTop != f.joinIsTop || g.fixedByOther != f.fixedByOther || g.fixingAll != f.fixingAll ||
                g.fixingSet != f.fixingSet || g.firstType != f.firstType)
                visitsAgree = false;
        }
        const std::int64_t orderings = 6 * f.firstType * f.fixingAll;
        if (f.fixingSet <= 0 || orderings % f.fixingSet != 0) visitsAgree = false;
        else expectedVisits += orderings / f.fixingSet;
    }
    visitsAgree = visitsAgree && expectedVisits == shared.visits;
    found.erase(std::unique(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.form == b.form; }),
                found.end());
    std::vector<Canon> toClose;
    std::int64_t passAB = 0;
    for (const Found& f : found) {
        if (!f.joinIsTop) continue;
        ++passAB;
        if (!f.fixedByOther) toClose.push_back(f.form);
    }
    std::printf("visits passing (A): %lld; the orbits stand for %lld of them (6 m1 |K| / |Aut| each): %s\n",
                static_cast<long long>(shared.visits), static_cast<long long>(expectedVisits),
                visitsAgree ? "agree" : "DISAGREE");
    std::printf("orbits passing (A) no anchored pair: %zu\n", found.size());
    std::printf("  and (B) the join is the top: %lld\n", static_cast<long long>(passAB));
    std::printf("  and (C) fixed by no permutation but the identity: %zu\n", toClose.size());
    std::printf("enumeration: %.3f s\n", enumSeconds);
    std::fflush(stdout);

    // The closures, shared out among the threads.
    std::atomic<std::size_t> nextClosure{0};
    std::atomic<std::int64_t> generatingCount{0}, largest{0};
    std::vector<std::int64_t> sizes(toClose.size(), 0);
    std::vector<char> generates(toClose.size(), 0);
    std::mutex firstLock;
    bool haveGenerating = false;
    Canon firstGenerating{};
    auto closer = [&] {
        for (;;) {
            const std::size_t k = nextClosure.fetch_add(1);
            if (k >= toClose.size()) return;
            const Canon& c = toClose[k];
            const Part* four[4] = {&L.parts[firsts[c.type].p1], &L.parts[c.q[0]], &L.parts[c.q[1]],
                                   &L.parts[c.q[2]]};
            const ClosureResult r = closeFour(four, n);
            sizes[k] = r.size;
            generates[k] = r.generates;
            if (r.generates) {
                ++generatingCount;
                std::lock_guard<std::mutex> guard(firstLock);
                if (!haveGenerating || c < firstGenerating) {
                    haveGenerating = true;
                    firstGenerating = c;
                }
            } else {
                std::int64_t seen = largest.load();
                while (r.size > seen && !largest.compare_exchange_weak(seen, r.size)) {
                }
            }
        }
    };
    {
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) pool.emplace_back(closer);
        for (std::thread& t : pool) t.join();
    }
    std::printf("closed: %zu; generating: %lld; not generating: %lld, their closures at most %lld partitions\n",
                toClose.size(), static_cast<long long>(generatingCount.load()),
                static_cast<long long>(toClose.size() - generatingCount.load()),
                static_cast<long long>(largest.load()));
    {
        // The closures that ran to the end: those of the sets that do not generate.
        std::int64_t all = 0, least = INT64_MAX;
        for (std::size_t k = 0; k < toClose.size(); ++k)
            if (!generates[k]) {
                all += sizes[k];
                least = std::min(least, sizes[k]);
            }
        if (least != INT64_MAX)
            std::printf("closures of the sets that do not generate: %lld partitions in all, %lld to %lld each\n",
                        static_cast<long long>(all), static_cast<long long>(least),
                        static_cast<long long>(largest.load()));
    }
    if (!setsFile.empty()) {
        std::FILE* out = std::fopen(setsFile.c_str(), "w");
        if (!out) {
            std::fprintf(stderr, "why-no: cannot write %s\n", setsFile.c_str());
            return 4;
        }
        std::fprintf(out,
                     "# why-no %d %d: the %zu sets closed, one per orbit; before each, its closure's size, or "
                     "\"generates\"\n",
                     n, h, toClose.size());
        for (std::size_t k = 0; k < toClose.size(); ++k) {
            const Canon& c = toClose[k];
            if (generates[k]) std::fprintf(out, "# generates\n");
            else std::fprintf(out, "# size %lld\n", static_cast<long long>(sizes[k]));
            std::fprintf(out, "%s ; %s ; %s ; %s\n",
                         shown(L.parts[firsts[c.type].p1], n).c_str(), shown(L.parts[c.q[0]], n).c_str(),
                         shown(L.parts[c.q[1]], n).c_str(), shown(L.parts[c.q[2]], n).c_str());
        }
        if (std::fclose(out) != 0) {
            std::fprintf(stderr, "why-no: cannot write %s\n", setsFile.c_str());
            return 4;
        }
    }
    if (haveGenerating) {
        const Canon& c = firstGenerating;
        std::printf("least generating orbit: %s ; %s ; %s ; %s\n", shown(L.parts[firsts[c.type].p1], n).c_str(),
                    shown(L.parts[c.q[0]], n).c_str(), shown(L.parts[c.q[1]], n).c_str(),
                    shown(L.parts[c.q[2]], n).c_str());
    }
    bool checked = true;
    if (check) checked = checkByAllPermutations(L, found);
    std::printf("verdict: %s\n", generatingCount.load() > 0 ? "YES" : "NO");
    std::printf("time: %.3f s on %d threads\n", elapsed(), threads);
    return checked && visitsAgree ? 0 : 1;
}

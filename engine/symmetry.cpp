#include "symmetry.h"

#include <atomic>
#include <utility>

#include "parallel.h"

namespace {

// The structure on the blocks of the common refinement, and the
// permutation of its blocks being built.
struct BlockStructure {
    CommonRefinement r;
    int t;
    int map[kEngineMaxN];           // the permutation being built, -1 unset
    // Marks the blocks already taken as images, which keeps the map one-to-one.
    bool used[kEngineMaxN];
};

// Tells whether u may go to v given the part of the map built so far: for every mapped block w, u
// and w must share a block of partition q exactly when v and map[w] do. Lying together is
// symmetric, so one row per partition is enough. The signature test comes first as a cheap filter
// and also ensures equal sizes.
bool consistent(const BlockStructure& s, int u, int v) {
    if (s.r.signature[u] != s.r.signature[v] || s.used[v]) return false;
    for (int w = 0; w < s.r.m; ++w) {
        if (s.map[w] < 0) continue;
        for (int q = 0; q < s.t; ++q) {
            const bool a = (s.r.together[q][u] >> w) & 1U;
            const bool b = (s.r.together[q][v] >> s.map[w]) & 1U;
            if (a != b) return false;
        }
    }
    return true;
}

// Completes map from block u on; true when a full automorphism is found.
bool extend(BlockStructure& s, int u) {
    if (u == s.r.m) return true;
    // Blocks the caller has already mapped are kept as they are.
    if (s.map[u] >= 0) return extend(s, u + 1);
    for (int v = 0; v < s.r.m; ++v) {
        if (!consistent(s, u, v)) continue;
        s.map[u] = v;
        s.used[v] = true;
        if (extend(s, u + 1)) return true;
        // Undoes the choice before the next v is tried. On success nothing is undone, so the
        // caller finds the full permutation in map.
        s.map[u] = -1;
        s.used[v] = false;
    }
    return false;
}

void addGenerator(Generators& gens, const std::uint8_t* image, int n) {
    if (gens.count == kMaxGenerators) return;  // fewer generators only prune less
    for (int x = 0; x < n; ++x) gens.image[gens.count][x] = image[x];
    ++gens.count;
}

LayerPosition findRoot(LayerPosition* parent, LayerPosition q) {
    while (parent[q] != q) {
        // Path halving: each visited entry is pointed at its grandparent, so later walks are
        // shorter. Roots are unchanged.
        parent[q] = parent[parent[q]];
        q = parent[q];
    }
    return q;
}

}  // namespace

void commonRefinement(const BlockIndex& index, const Rank* ranks, int t, CommonRefinement& s) {
    s.m = 0;
    std::uint32_t done = 0;
    while (done != index.fullMask) {
        // Takes the least element not yet covered, so blocks are numbered by their least elements.
        const int e = __builtin_ctz(~done);
        ElementMask block = index.fullMask;
        for (int q = 0; q < t; ++q) block &= blocksOf(index, ranks[q])[e];
        s.mask[s.m] = block;
        s.size[s.m] = __builtin_popcount(block);
        ++s.m;
        done |= block;
    }
    // The signature holds the size in bits 0 to 3, then eight bits per partition: the number of
    // refinement blocks in the surrounding block, and above it that block's number of elements. A
    // block of size 2 inside a block of 5 elements made of 2 refinement blocks gives, for q = 0, 2
    // + (2 + 5 * 16) * 16 = 1314.
    for (int u = 0; u < s.m; ++u) s.signature[u] = static_cast<std::uint64_t>(s.size[u]);
    for (int q = 0; q < t; ++q) {
        for (int u = 0; u < s.m; ++u) {
            // Any element of the refinement block serves here, since the whole of it lies in one
            // block of each partition. For the same reason a nonzero intersection below means that
            // block v lies wholly inside big.
            const ElementMask big = blocksOf(index, ranks[q])[__builtin_ctz(s.mask[u])];
            std::uint16_t row = 0;
            for (int v = 0; v < s.m; ++v) {
                if ((big & s.mask[v]) != 0) row |= static_cast<std::uint16_t>(1U << v);
            }
            s.together[q][u] = row;
            const std::uint64_t blocks = static_cast<std::uint64_t>(__builtin_popcount(row));
            const std::uint64_t elements = static_cast<std::uint64_t>(__builtin_popcount(big));
            s.signature[u] |= (blocks | elements << 4) << (4 + 8 * q);
        }
    }
}

void stabiliserGenerators(const BlockIndex& bi, const Rank* ranks, int t, Generators& gens) {
    const int n = bi.n;
    gens.count = 0;
    BlockStructure s{};
    s.t = t;
    commonRefinement(bi, ranks, t, s.r);

    std::uint8_t image[kEngineMaxN];
    // Inside each block: a transposition and a full cycle generate its
    // symmetric group.
    for (int u = 0; u < s.r.m; ++u) {
        if (s.r.size[u] < 2) continue;
        int elements[kEngineMaxN] = {};
        int k = 0;
        for (int x = 0; x < n; ++x) {
            if (s.r.mask[u] & (1U << x)) elements[k++] = x;
        }
        for (int x = 0; x < n; ++x) image[x] = static_cast<std::uint8_t>(x);
        image[elements[0]] = static_cast<std::uint8_t>(elements[1]);
        image[elements[1]] = static_cast<std::uint8_t>(elements[0]);
        addGenerator(gens, image, n);
        if (k > 2) {
            for (int q = 0; q < k; ++q) image[elements[q]] = static_cast<std::uint8_t>(elements[(q + 1) % k]);
            addGenerator(gens, image, n);
        }
    }
    // Between blocks: for each base prefix 0..d-1 held fixed and each
    // possible image v of block d, one automorphism mapping d to v, if any.
    // These form a strong generating set of the block automorphisms.
    for (int d = 0; d < s.r.m; ++d) {
        for (int v = d + 1; v < s.r.m; ++v) {
            for (int u = 0; u < s.r.m; ++u) {
                s.map[u] = -1;
                s.used[u] = false;
            }
            bool ok = true;
            for (int u = 0; u < d && ok; ++u) {
                ok = consistent(s, u, u);
                s.map[u] = u;
                s.used[u] = true;
            }
            if (!ok || !consistent(s, d, v)) continue;
            s.map[d] = v;
            s.used[v] = true;
            if (!extend(s, d + 1)) continue;
            // Lift: block u onto block map[u], elements in increasing order.
            for (int u = 0; u < s.r.m; ++u) {
                std::uint16_t from = s.r.mask[u];
                std::uint16_t to = s.r.mask[s.map[u]];
                while (from != 0) {
                    image[__builtin_ctz(from)] = static_cast<std::uint8_t>(__builtin_ctz(to));
                    from &= static_cast<std::uint16_t>(from - 1);
                    to &= static_cast<std::uint16_t>(to - 1);
                }
            }
            addGenerator(gens, image, n);
        }
    }
}

namespace {

// The permutation of {0, ..., k - 1} numbered q < k! (Lehmer code: the
// first image is the (q / (k - 1)!)-th of the unused values, and so on).
void decodePermutation(std::int64_t q, int k, int* perm) {
    int unused[kEngineMaxN];
    for (int x = 0; x < k; ++x) unused[x] = x;
    for (int x = 0; x < k; ++x) {
        const std::int64_t place = factorial(k - 1 - x);
        // For k = 3 and q = 4 the places are 2, 1, 1 and the picks 2, 0, 0, which gives the
        // permutation 2, 0, 1.
        const int pick = static_cast<int>(q / place);
        q %= place;
        perm[x] = unused[pick];
        for (int y = pick; y + 1 < k - x; ++y) unused[y] = unused[y + 1];
    }
}

}  // namespace

// Multiplies the orderings inside each block by the ways to exchange blocks of equal size. Sizes
// 2, 2, 1 give 2 * 2 * 1 inside the blocks and 2 for swapping the pairs, so 8.
std::int64_t partitionStabiliserOrder(const CommonRefinement& blocks) {
    int ofSize[kEngineMaxN + 1] = {};
    std::int64_t order = 1;
    for (int t = 0; t < blocks.m; ++t) {
        order *= factorial(blocks.size[t]);
        ++ofSize[blocks.size[t]];
    }
    for (int s = 1; s <= kEngineMaxN; ++s) order *= factorial(ofSize[s]);
    return order;
}

// Reads q, from 0 to the order less one, as a mixed-radix number: first one digit per block for
// the arrangement inside it, then one per occurring size for the exchange of equal blocks. With
// blocks {0, 1}, {2, 3}, {4} and q = 5, the first block is reversed and the two pairs are
// exchanged, so 0, 1, 2, 3, 4 go to 3, 2, 0, 1, 4.
void partitionStabiliserElement(const CommonRefinement& blocks, std::int64_t q, std::uint8_t* image) {
    // The elements of each block, ascending.
    std::uint8_t element[kEngineMaxN][kEngineMaxN];
    for (int t = 0; t < blocks.m; ++t) {
        int p = 0;
        for (std::uint32_t rest = blocks.mask[t]; rest != 0; rest &= rest - 1) {
            element[t][p++] = static_cast<std::uint8_t>(__builtin_ctz(rest));
        }
    }
    int sigma[kEngineMaxN][kEngineMaxN];
    for (int t = 0; t < blocks.m; ++t) {
        const std::int64_t radix = factorial(blocks.size[t]);
        decodePermutation(q % radix, blocks.size[t], sigma[t]);
        q /= radix;
    }
    int target[kEngineMaxN];  // pi: block t goes onto block target[t]
    for (int s = 1; s <= kEngineMaxN; ++s) {
        int same[kEngineMaxN];
        int m = 0;
        for (int t = 0; t < blocks.m; ++t) {
            if (blocks.size[t] == s) same[m++] = t;
        }
        if (m == 0) continue;
        int pi[kEngineMaxN];
        const std::int64_t radix = factorial(m);
        decodePermutation(q % radix, m, pi);
        q /= radix;
        for (int x = 0; x < m; ++x) target[same[x]] = same[pi[x]];
    }
    for (int t = 0; t < blocks.m; ++t) {
        // target[t] has the same size as t, so sigma[t][p] is a valid place in it.
        for (int p = 0; p < blocks.size[t]; ++p) image[element[t][p]] = element[target[t]][sigma[t][p]];
    }
}

// Maps each block once and stores the resulting mask under each of its elements, then looks up the
// rank by key. image must be a permutation of the n elements, or some entries of imageMasks would
// stay unset.
Rank permutedRank(const BlockIndex& bi, Rank r, const std::uint8_t* image) {
    const ElementMask* masks = blocksOf(bi, r);
    ElementMask imageMasks[kEngineMaxN];
    std::uint32_t done = 0;
    while (done != bi.fullMask) {
        const int e = __builtin_ctz(~done);
        const std::uint16_t block = masks[e];
        std::uint16_t mapped = 0;
        for (std::uint16_t rest = block; rest != 0; rest &= static_cast<std::uint16_t>(rest - 1)) {
            mapped |= static_cast<std::uint16_t>(1U << image[__builtin_ctz(rest)]);
        }
        for (std::uint16_t rest = mapped; rest != 0; rest &= static_cast<std::uint16_t>(rest - 1)) {
            imageMasks[__builtin_ctz(rest)] = mapped;
        }
        done |= block;
    }
    return rankOfKey(bi, keyOfMasks(bi, imageMasks));
}

namespace {

// The forest of layerOrbits shared by threads. Every link goes from a root
// to a smaller root, so parent[q] <= q always holds and each entry only
// ever decreases, to an ancestor: a stale value read by one thread is still
// an ancestor, and a root stays a root until a compare-and-swap of its own
// entry links it. The root of each tree is therefore its least position,
// whichever thread linked what first, and the forest at the end is one
// forest of the same orbits as the walk on one thread.
LayerPosition sharedRoot(LayerPosition* parent, LayerPosition q) {
    for (;;) {
        std::atomic_ref<LayerPosition> entry(parent[q]);
        LayerPosition up = entry.load(std::memory_order_relaxed);
        if (up == q) return q;
        const LayerPosition upper = std::atomic_ref<LayerPosition>(parent[up]).load(std::memory_order_relaxed);
        // Path halving: q skips to its grandparent, an ancestor as well.
        if (upper != up) entry.compare_exchange_weak(up, upper, std::memory_order_relaxed);
        q = upper;
    }
}

// Joins the trees of a and b: the larger root goes under the smaller, unless
// another thread linked it meanwhile, when the roots are looked up again.
void sharedJoin(LayerPosition* parent, LayerPosition a, LayerPosition b) {
    for (;;) {
        a = sharedRoot(parent, a);
        b = sharedRoot(parent, b);
        if (a == b) return;
        if (b < a) std::swap(a, b);
        LayerPosition expected = b;
        if (std::atomic_ref<LayerPosition>(parent[b]).compare_exchange_strong(expected, a, std::memory_order_acq_rel)) {
            return;
        }
    }
}

// layerOrbits on threads threads: each takes pieces of the positions and
// joins every position with its images under every generator.
bool sharedLayerOrbits(const BlockIndex& bi, const Generators& gens, const Rank* ranks, LayerPosition L,
                       const LayerPosition* rankPosition, LayerPosition* orbitMin, LayerPosition* parent,
                       const std::atomic<bool>* stop, int threads) {
    constexpr std::int64_t kPiece = 4096;
    for (LayerPosition q = 0; q <= L; ++q) parent[q] = q;
    // A relaxed load of the flag before each piece of 4096 positions.
    const bool whole = forEachPiece(threads, 1, std::int64_t{L} + 1, kPiece, [&](std::int64_t first, std::int64_t last) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) return false;
        for (auto q = static_cast<LayerPosition>(first); q < last; ++q) {
            for (int g = 0; g < gens.count; ++g) {
                sharedJoin(parent, q, rankPosition[permutedRank(bi, ranks[q], gens.image[g])]);
            }
        }
        return true;
    });
    if (!whole) return false;
    forEachPiece(threads, 1, std::int64_t{L} + 1, kPiece, [&](std::int64_t first, std::int64_t last) {
        for (auto q = static_cast<LayerPosition>(first); q < last; ++q) orbitMin[q] = sharedRoot(parent, q);
        return true;
    });
    return true;
}

}  // namespace

bool layerOrbits(const BlockIndex& bi, const Generators& gens, const Rank* ranks, LayerPosition L,
                 const LayerPosition* rankPosition, LayerPosition* orbitMin, LayerPosition* parent,
                 const std::atomic<bool>* stop, int threads) {
    if (threads > 1) return sharedLayerOrbits(bi, gens, ranks, L, rankPosition, orbitMin, parent, stop, threads);
    for (LayerPosition q = 1; q <= L; ++q) parent[q] = q;
    for (int g = 0; g < gens.count; ++g) {
        for (LayerPosition q = 1; q <= L; ++q) {
            // A relaxed load every 4096 positions: nothing beside the
            // permutations of the ranks between two of them.
            if ((q & 4095) == 0 && stop != nullptr && stop->load(std::memory_order_relaxed)) return false;
            const LayerPosition a = findRoot(parent, q);
            const LayerPosition b = findRoot(parent, rankPosition[permutedRank(bi, ranks[q], gens.image[g])]);
            // Keep the smaller position as the root, so the root is the minimum.
            if (a < b) {
                parent[b] = a;
            } else if (b < a) {
                parent[a] = b;
            }
        }
    }
    for (LayerPosition q = 1; q <= L; ++q) orbitMin[q] = findRoot(parent, q);
    return true;
}

// Searches the orbit of q breadth first and stops at the first position below q, so the whole
// layer need not be processed. False means that q is the least position the generators reach.
// stamp must differ from the values earlier calls left in seen, which then needs no clearing.
bool orbitHasEarlierPosition(const BlockIndex& bi, const Generators& gens, const Rank* ranks,
                             const LayerPosition* rankPosition, LayerPosition q, std::uint32_t* seen, std::uint32_t stamp,
                             LayerPosition* queue) {
    std::int32_t head = 0;
    std::int32_t tail = 0;
    queue[tail++] = q;
    seen[q] = stamp;
    while (head < tail) {
        const LayerPosition p = queue[head++];
        for (int g = 0; g < gens.count; ++g) {
            const LayerPosition image = rankPosition[permutedRank(bi, ranks[p], gens.image[g])];
            if (image < q) return true;
            // Marking on entry queues a position at most once, so queue needs no more than one
            // place per position of the layer.
            if (seen[image] != stamp) {
                seen[image] = stamp;
                queue[tail++] = image;
            }
        }
    }
    return false;
}

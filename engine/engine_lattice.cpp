/*
 * Turns a list of partitions into tables indexed by rank, and picks out the ranks of one height in
 * search order. startLattice has to come first and setLatticeWord once for each rank;
 * finishLattice then reads the completed masks. orderLayer selects by the heights stored there,
 * and layerCandidates needs only the two sizes it sets. Ranks and positions count from 1, so slot
 * 0 is a placeholder.
 */
#include "engine_lattice.h"


void startLattice(EngineLattice& lattice, std::int32_t n, Rank count) {
    startBlockIndex(lattice.blocks, n, count);
    lattice.n = n;
    lattice.listCount = count;
}

void setLatticeWord(EngineLattice& lattice, Rank r, const std::uint8_t* bytes, int length) {
    setBlocksOfWord(lattice.blocks, r, bytes, length);
}

void fillLatticeFacts(EngineLattice& lattice) {
    const std::int32_t n = lattice.n;
    const std::size_t slots = static_cast<std::size_t>(lattice.listCount) + 1;
    lattice.height.assign(slots, 0);
    lattice.isAtom.assign(slots, 0);
    lattice.atomTotal = n * (n - 1) / 2;
    lattice.bottom = 0;
    lattice.top = 0;
    for (Rank r = 1; r <= lattice.listCount; ++r) {
        // Each block is counted at its least element.
        const ElementMask* masks = blocksOf(lattice.blocks, r);
        std::int32_t blocks = 0;
        for (int x = 0; x < n; ++x) blocks += __builtin_ctz(masks[x]) == x ? 1 : 0;
        // With n = 4 and blocks {1,2}, {3}, {4}, the least elements are x = 0, 2 and 3, so blocks
        // is 3, the height is 1 and the rank is an atom.
        lattice.height[static_cast<std::size_t>(r)] = static_cast<std::uint8_t>(n - blocks);
        lattice.isAtom[static_cast<std::size_t>(r)] = n - blocks == 1 ? 1 : 0;
        if (blocks == n) lattice.bottom = r;
        if (blocks == 1) lattice.top = r;
    }
}

bool finishLattice(EngineLattice& lattice) {
    // On a duplicate the facts stay unfilled, so the lattice must not be searched.
    if (!finishBlockIndex(lattice.blocks)) return false;
    fillLatticeFacts(lattice);
    return true;
}

void blockSizesOf(const EngineLattice& lattice, Rank r, std::int32_t* sizes) {
    const ElementMask* masks = blocksOf(lattice.blocks, r);
    // Slot 0 is cleared too, so sizes needs room for n + 1 entries.
    for (int s = 0; s <= lattice.n; ++s) sizes[s] = 0;
    for (int x = 0; x < lattice.n; ++x) {
        if (__builtin_ctz(masks[x]) == x) ++sizes[__builtin_popcount(masks[x])];
    }
}

namespace {

bool sameSizes(const std::int32_t* a, const std::int32_t* b, int n) {
    for (int s = 1; s <= n; ++s) {
        if (a[s] != b[s]) return false;
    }
    return true;
}

}  // namespace

void orderLayer(const EngineLattice& lattice, std::int32_t h, EngineLayer& layer) {
    layer.ranks.assign(1, 0);
    for (Rank r = 1; r <= lattice.listCount; ++r) {
        if (lattice.height[static_cast<std::size_t>(r)] == h) layer.ranks.push_back(r);
    }
    layer.L = static_cast<LayerPosition>(layer.ranks.size()) - 1;
    // Position i is new when no representative so far has its block sizes;
    // it then changes places with the position after the representatives.
    // Exchanges touch positions up to i only, so each position is examined
    // with the rank the grouping put there.
    std::vector<std::int32_t> repSizes;  // (n + 1) entries per representative
    const std::size_t stride = static_cast<std::size_t>(lattice.n) + 1;
    std::vector<std::int32_t> sizes(stride);
    LayerPosition R = 0;
    for (LayerPosition i = 1; i <= layer.L; ++i) {
        blockSizesOf(lattice, layer.ranks[static_cast<std::size_t>(i)], sizes.data());
        bool isNew = true;
        for (LayerPosition q = 0; q < R && isNew; ++q) {
            if (sameSizes(sizes.data(), repSizes.data() + static_cast<std::size_t>(q) * stride, lattice.n)) isNew = false;
        }
        // A repeated type stays where it is; only the first of its type moves forward.
        if (!isNew) continue;
        ++R;
        repSizes.insert(repSizes.end(), sizes.begin(), sizes.end());
        // With types A, A, B the third position is new: R becomes 2 and positions 2 and 3 change
        // places. When R equals i the exchange changes nothing.
        std::swap(layer.ranks[static_cast<std::size_t>(R)], layer.ranks[static_cast<std::size_t>(i)]);
    }
    layer.R = R;
}

WideCount layerCandidates(LayerPosition L, LayerPosition R) {
    WideCount total = 0;
    for (std::int64_t i = 1; i <= R; ++i) {
        const WideCount m = L - i;
        // For L = 5 and R = 2, m is 4 and then 3, giving 4 + 1 = 5 candidates. Fewer than three
        // later positions give none.
        if (m >= 3) total += m * (m - 1) * (m - 2) / 6;
    }
    return total;
}

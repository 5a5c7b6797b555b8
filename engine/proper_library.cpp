/*
 * Rejects candidates that lie in an already known proper sublattice, using a bit matrix with one
 * row per layer position and one bit column per sublattice. The library is sized for a layer
 * first, then pointed at a first member, which empties it and lists permutations fixing that
 * member. Sublattices are added as columns, and a query maps three positions by each permutation
 * and looks for a column set in all three rows.
 */
#include "proper_library.h"

#include <algorithm>

#include "random.h"
#include "symmetry.h"

namespace {

constexpr std::size_t kRowBytesBudget = std::size_t{64} << 20;

std::uint64_t* rowOf(ProperLibrary& library, LayerPosition p) {
    return library.rows.data() + static_cast<std::size_t>(p) * static_cast<std::size_t>(library.words);
}

void emptyLibrary(ProperLibrary& library) {
    std::fill(library.rows.begin(), library.rows.end(), 0);
    library.held = 0;
    library.next = 0;
    library.usedWords = 0;
}

}  // namespace

void prepareProperLibrary(ProperLibrary& library, const LayerView& view, std::int32_t most) {
    const std::size_t rows = static_cast<std::size_t>(view.L) + 1;
    // With L = 1000 one word per row costs 8008 bytes, so the budget allows 8380 words and the
    // default most of 1024 caps it at 16. With L = 1000000 the budget allows only 8 words, or 512
    // sublattices.
    const std::size_t wordsInBudget = kRowBytesBudget / (rows * sizeof(std::uint64_t));
    const std::size_t mostWords = static_cast<std::size_t>(std::max(most / 64, 1));
    library.words = static_cast<std::int32_t>(std::clamp<std::size_t>(wordsInBudget, 1, mostWords));
    library.capacity = 64 * library.words;
    library.rows.assign(rows * static_cast<std::size_t>(library.words), 0);
    library.held = 0;
    library.next = 0;
    library.usedWords = 0;
    library.firstMember = 0;
    library.images.clear();
    library.imageCount = 0;
    library.pairImages.clear();
    library.imagesOfJ = 0;
    library.imagesOfK = 0;
}

void properLibraryFor(ProperLibrary& library, const LayerView& view, LayerPosition i) {
    // Only the position is compared, so a change of layer needs prepareProperLibrary first, which
    // resets firstMember to 0.
    if (library.firstMember == i) return;
    emptyLibrary(library);
    library.firstMember = i;
    const Rank a = view.ranks[static_cast<std::size_t>(i)];
    CommonRefinement blocksOfA;
    commonRefinement(view.lattice->blocks, &a, 1, blocksOfA);
    const std::int64_t order = partitionStabiliserOrder(blocksOfA);
    // A stabiliser of order 24 is listed in full; one of order 2880 gives the identity and 511
    // draws. A repeated draw costs time but cannot change an answer.
    const bool every = order <= kProperImages;
    library.imageCount = static_cast<std::int32_t>(every ? order : kProperImages);
    library.images.assign(static_cast<std::size_t>(library.imageCount) * kEngineMaxN, 0);
    // The cached positions belong to the old permutations; 0 matches no real position, so the next
    // query starts them afresh.
    library.imagesOfJ = 0;
    library.imagesOfK = 0;
    // The identity first: most candidates that a remembered sublattice
    // holds, it holds as they are. Element q = 0 of the numbering is the
    // identity (every block onto itself, in order); a random choice draws
    // the others with a seed fixed per first member, so a run is repeatable.
    std::uint64_t seed = static_cast<std::uint64_t>(i);
    for (std::int32_t q = 0; q < library.imageCount; ++q) {
        const std::int64_t number =
            every || q == 0 ? q : static_cast<std::int64_t>(splitMix64(seed) % static_cast<std::uint64_t>(order));
        partitionStabiliserElement(blocksOfA, number, &library.images[static_cast<std::size_t>(q) * kEngineMaxN]);
    }
}

// The members must form a proper sublattice holding the current first member, otherwise queries
// could reject generating candidates.
void addProperSublattice(ProperLibrary& library, const LayerView& view, const Rank* members, std::int32_t count) {
    std::int32_t slot = 0;
    if (library.held < library.capacity) {
        slot = library.held++;
    } else {
        // Full: the oldest sublattice's slot is cleared and reused.
        slot = library.next;
        library.next = (library.next + 1) % library.capacity;
        const std::uint64_t keep = ~(std::uint64_t{1} << (slot & 63));
        // Without this, old and new members would share a column, and a query could match three
        // partitions that never lay in one sublattice. Slot 70, for example, is bit 6 of word 1.
        for (LayerPosition p = 1; p <= view.L; ++p) rowOf(library, p)[slot >> 6] &= keep;
    }
    const std::uint64_t bit = std::uint64_t{1} << (slot & 63);
    const std::size_t word = static_cast<std::size_t>(slot >> 6);
    for (std::int32_t q = 0; q < count; ++q) {
        const LayerPosition p = view.rankPosition[static_cast<std::size_t>(members[q])];
        // Members at other heights have position 0 and are dropped, since queries ask only about
        // positions of this layer.
        if (p != 0) rowOf(library, p)[word] |= bit;
    }
    // Slots 0 to 63 need one word and slot 64 makes it two, so queries skip words that are still
    // zero everywhere.
    library.usedWords = std::max(library.usedWords, static_cast<std::int32_t>(word) + 1);
}

bool properLibraryHolds(ProperLibrary& library, const LayerView& view, LayerPosition j, LayerPosition k,
                        LayerPosition l) {
    if (library.held == 0) return false;
    const BlockIndex& blocks = view.lattice->blocks;
    if (library.imagesOfJ != j || library.imagesOfK != k) {
        library.pairImages.assign(2 * static_cast<std::size_t>(library.imageCount), 0);
        library.imagesOfJ = j;
        library.imagesOfK = k;
    }
    const Rank d = view.ranks[static_cast<std::size_t>(l)];
    const std::int32_t used = library.usedWords;
    // The image of the member at position p under permutation q, looked up
    // once for each (j, k).
    const auto imageOf = [&](LayerPosition& known, LayerPosition p, const std::uint8_t* image) {
        // A permutation keeps block sizes, so the image stays in the layer and its position is
        // never 0; 0 can therefore mean not looked up yet.
        if (known == 0) known = view.rankPosition[static_cast<std::size_t>(permutedRank(blocks, view.ranks[static_cast<std::size_t>(p)], image))];
        return known;
    };
    for (std::int32_t q = 0; q < library.imageCount; ++q) {
        const std::uint8_t* image = &library.images[static_cast<std::size_t>(q) * kEngineMaxN];
        LayerPosition* known = &library.pairImages[2 * static_cast<std::size_t>(q)];
        // Each row is looked up only while the ones before it share a
        // sublattice, which saves most of the permutations.
        const std::uint64_t* rowB = rowOf(library, imageOf(known[0], j, image));
        std::uint64_t any = 0;
        for (std::int32_t w = 0; w < used; ++w) any |= rowB[w];
        if (any == 0) continue;
        const std::uint64_t* rowC = rowOf(library, imageOf(known[1], k, image));
        any = 0;
        for (std::int32_t w = 0; w < used; ++w) any |= rowB[w] & rowC[w];
        if (any == 0) continue;
        // The fourth member usually changes from call to call, so its image is not cached.
        const std::uint64_t* rowD = rowOf(library, view.rankPosition[static_cast<std::size_t>(permutedRank(blocks, d, image))]);
        for (std::int32_t w = 0; w < used; ++w) {
            // One column must hold all three: rows with slots {3, 70}, {70} and {3} share none,
            // although the first meets each of the others.
            if ((rowB[w] & rowC[w] & rowD[w]) != 0) return true;
        }
    }
    // No match proves nothing about the candidate, which may still generate a proper sublattice.
    return false;
}

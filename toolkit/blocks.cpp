#include "blocks.h"

#include "list.h"

void startBlockIndex(BlockIndex& index, std::int32_t n, Rank count) {
    index.n = n;
    index.count = count;
    index.fullMask = static_cast<ElementMask>((1U << n) - 1);
    index.blockOf.assign((static_cast<std::size_t>(count) + 1) * static_cast<std::size_t>(n), 0);
    index.weight.clear();
    index.lowBase.clear();
    index.rankOfIndex.clear();
}

void setBlocksOfWord(BlockIndex& index, Rank r, const std::uint8_t* bytes, int length) {
    ElementMask* masks = index.blockOf.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(index.n);
    int p = 0;
    while (p < length && bytes[p] != 0) {
        ElementMask block = 0;
        int q = p;
        for (; q < length && bytes[q] > 1; ++q) block |= static_cast<ElementMask>(1U << (bytes[q] - 2));
        for (int x = 0; x < index.n; ++x) {
            if (block & (1U << x)) masks[x] = block;
        }
        p = q + 1;
    }
}

bool finishBlockIndex(BlockIndex& index) {
    const int n = index.n;
    const int split = keySplitFor(n);
    // Place values: x! for the low digits, then the mixed radix of the high
    // digits x = split..n-1 (radix x + 1), the last one worth 1.
    std::uint64_t highRadix = 1;
    for (int x = n - 1; x >= split; --x) {
        index.placeValue[x] = highRadix;
        highRadix *= static_cast<std::uint64_t>(x + 1);
    }
    for (int x = 0; x < split; ++x) index.placeValue[x] = static_cast<std::uint64_t>(factorial(x)) << 32;
    for (int x = n; x < kEngineMaxN; ++x) index.placeValue[x] = 0;
    index.weight.assign(std::size_t{1} << n, 0);
    for (std::uint32_t mask = 0; mask < (1U << n); ++mask) {
        std::uint64_t w = 0;
        for (int x = 0; x < n; ++x) {
            if (mask & (1U << x)) w += index.placeValue[x];
        }
        index.weight[mask] = w;
    }

    // Number the partitions of the first split elements in the order they
    // first occur; each gets highRadix indices. The first highRadix indices
    // hold no rank: a low key that no listed partition has reads them.
    constexpr std::uint32_t kUnset = UINT32_MAX;
    index.lowBase.assign(static_cast<std::size_t>(factorial(split)), kUnset);
    std::uint32_t lows = 1;
    for (Rank r = 1; r <= index.count; ++r) {
        const std::uint64_t low = keyOfMasks(index, blocksOf(index, r)) >> 32;
        if (index.lowBase[low] == kUnset) index.lowBase[low] = static_cast<std::uint32_t>(lows++ * highRadix);
    }
    for (std::uint32_t& base : index.lowBase) {
        if (base == kUnset) base = 0;
    }
    index.rankOfIndex.assign(static_cast<std::size_t>(lows * highRadix), 0);
    for (Rank r = 1; r <= index.count; ++r) {
        const std::uint64_t key = keyOfMasks(index, blocksOf(index, r));
        const std::size_t at = index.lowBase[key >> 32] + static_cast<std::uint32_t>(key);
        if (index.rankOfIndex[at] != 0) return false;
        index.rankOfIndex[at] = r;
    }
    return true;
}

void buildBlockIndexOfList(BlockIndex& index, const PartitionList& list) {
    startBlockIndex(index, list.n, list.listCount);
    for (Rank r = 1; r <= list.listCount; ++r) setBlocksOfWord(index, r, list.word[r].at, kWordLength);
    finishBlockIndex(index);
}

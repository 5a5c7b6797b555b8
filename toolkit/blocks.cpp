#include "blocks.h"

BlockIndex blockIndex;

void buildBlockIndex() {
    BlockIndex& bi = blockIndex;
    const PartitionList& list = partitionList;
    bi.n = list.n;
    bi.fullMask = static_cast<std::uint16_t>((1U << list.n) - 1);
    for (std::uint32_t mask = 0; mask < (1U << kMaxN); ++mask) {
        std::uint32_t w = 0;
        for (int x = 0; x < kMaxN; ++x) {
            if (mask & (1U << x)) w += kFactorial[x];
        }
        bi.weight[mask] = w;
    }
    for (std::uint32_t key = 0; key < kFactorial[kMaxN]; ++key) bi.rankOfKey[key] = 0;
    for (std::int32_t r = 1; r <= list.listCount; ++r) {
        std::uint16_t* masks = bi.blockOf[r];
        for (int x = 0; x < kMaxN; ++x) masks[x] = 0;
        const PartitionWord& word = list.word[r];
        int p = 0;
        while (p < kWordLength && word.at[p] != 0) {
            std::uint16_t block = 0;
            int q = p;
            for (; q < kWordLength && word.at[q] > 1; ++q) block |= static_cast<std::uint16_t>(1U << (word.at[q] - 2));
            for (int x = 0; x < kMaxN; ++x) {
                if (block & (1U << x)) masks[x] = block;
            }
            p = q + 1;
        }
        bi.rankOfKey[keyOfMasks(masks)] = static_cast<std::uint16_t>(r);
    }
}

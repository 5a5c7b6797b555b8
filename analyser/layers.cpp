/*
 * Groups the loaded partitions by height, then on demand brings one partition of each block-size
 * type to the front of a layer and counts the 4-sets that start there. buildHeightLayers has to
 * run first, because it sets the counts and clears the flag that prepareLayer tests.
 */
#include "layers.h"

#include "dialogue_list.h"

HeightLayer heightLayers[kDialogueMaxN];

bool buildHeightLayers() {
    const PartitionList& list = partitionList;
    for (std::int32_t h = 0; h < list.n; ++h) {
        heightLayers[h].count = 0;
        heightLayers[h].prepared = false;
    }
    for (std::int32_t r = 1; r <= list.listCount; ++r) {
        HeightLayer& layer = heightLayers[heightOf(list.word[r])];
        if (layer.count == kLayerCapacity) return false;
        layer.ranks[++layer.count] = r;
    }
    return true;
}

// A block is counted when its closing 1 is reached: the entries 2 3 1 4 1 0 give blocks[2] = 1 and
// blocks[1] = 1.
void blockSizeVector(const PartitionWord& word, BlockSizeVector& vector) {
    for (std::int32_t s = 1; s <= partitionList.n; ++s) vector.blocks[s] = 0;
    std::int32_t length = 0;
    for (int p = 0; p < kWordLength && word.at[p] != 0; ++p) {
        if (word.at[p] == 1) {
            ++vector.blocks[length];
            length = 0;
        } else {
            ++length;
        }
    }
}

bool sameBlockSizes(const BlockSizeVector& a, const BlockSizeVector& b) {
    for (std::int32_t s = 1; s <= partitionList.n; ++s) {
        if (a.blocks[s] != b.blocks[s]) return false;
    }
    return true;
}

void prepareLayer(std::int32_t h) {
    HeightLayer& layer = heightLayers[h];
    if (layer.prepared) return;
    layer.prepared = true;
    std::int32_t r = 1;
    for (std::int32_t i = 2; i <= layer.count; ++i) {
        BlockSizeVector candidate;
        blockSizeVector(partitionList.word[layer.ranks[i]], candidate);
        bool isNew = true;
        for (std::int32_t q = 1; q <= r && isNew; ++q) {
            BlockSizeVector representative;
            blockSizeVector(partitionList.word[layer.ranks[q]], representative);
            if (sameBlockSizes(candidate, representative)) isNew = false;
        }
        if (isNew) {
            ++r;
            // Slots 1..r hold one partition per type. The one displaced to slot i has a type
            // already represented, so it needs no second look: types A A B become A B A.
            const std::int32_t t = layer.ranks[r];
            layer.ranks[r] = layer.ranks[i];
            layer.ranks[i] = t;
        }
    }
    layer.representativeCount = r;
}

std::int64_t candidateCount(std::int32_t h) {
    prepareLayer(h);
    const std::int64_t count = heightLayers[h].count;
    std::int64_t total = 0;
    for (std::int64_t i = 1; i <= heightLayers[h].representativeCount; ++i) {
        const std::int64_t m = count - i;
        // Chooses the other three members from the m positions after i. A count of 6 with 2
        // representatives gives m = 5 and 4, so 10 + 4 = 14.
        if (m >= 3) total += m * (m - 1) * (m - 2) / 6;
    }
    return total;
}

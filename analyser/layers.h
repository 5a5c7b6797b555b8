// Height layers and type representatives.
//
// The search for a horizontal generating set walks the partitions of one
// height. A permutation of {1,...,n} keeps the number of blocks of each size
// (the type) and maps generating sets to generating sets, and any two
// partitions of one type are images of each other. So every 4-set of height h
// is the image of a 4-set whose first member in layer order is a type
// representative: map a member of the earliest-represented type among its
// members onto that representative; all other members then stand later,
// because only representatives of other types stand before it.
#pragma once

#include <cstdint>

#include "capacity.h"
#include "word.h"

// The most partitions of one height for n <= 9 (n = 9, height 5).
inline constexpr std::int32_t kLayerCapacity = kDialogueLayerCapacity;

struct HeightLayer {
    std::int32_t ranks[kLayerCapacity + 1];  // ranks[1..count]
    std::int32_t count;
    std::int32_t representativeCount;        // R: representatives at 1..R
    bool prepared;
};

// Number of blocks of each size 1..9 (entry s at index s).
struct BlockSizeVector {
    std::int32_t blocks[kWordLength + 1];
};

// Layers of heights 0 to 8; only 0 to n - 1 are built.
extern HeightLayer heightLayers[kDialogueMaxN];

// Groups the loaded partitions by height, each layer in increasing rank
// order, all unprepared. False when one height has more partitions than a
// layer holds (kLayerCapacity); the layers are then not usable.
[[nodiscard]] bool buildHeightLayers();
// vector := the block-size counts of word (entries 1..n).
void blockSizeVector(const PartitionWord& word, BlockSizeVector& vector);
// True when entries 1..n agree.
bool sameBlockSizes(const BlockSizeVector& a, const BlockSizeVector& b);
// The first call for layer h moves the lowest-ranked partition of each type to
// the front, in increasing rank order (positions 1..R); later calls do nothing.
void prepareLayer(std::int32_t h);
// The number of 4-sets of positions i < j < k < l of layer h with i <= R:
// the sum over i = 1..R of C(L - i, 3). Prepares the layer.
std::int64_t candidateCount(std::int32_t h);

#include "memory_list.h"

#include <algorithm>

namespace {

// Writes the canonical word of the restricted growth string g[0..n) (element
// e + 1 in block g[e], blocks numbered by their least elements) into word.
void wordOfGrowthString(const std::int32_t* g, std::int32_t n, std::int32_t blocks, WideWord& word) {
    for (auto& byte : word.at) byte = 0;
    int p = 0;
    for (std::int32_t b = 0; b < blocks; ++b) {
        for (std::int32_t e = 0; e < n; ++e) {
            if (g[e] == b) word.at[p++] = static_cast<std::uint8_t>(e + 2);
        }
        word.at[p++] = 1;
    }
}

// How many partitions are handled between two looks at the stop flag: a
// relaxed load every few thousand words costs nothing beside them.
constexpr Rank kStopStride = 4096;

bool stopSet(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(std::memory_order_relaxed); }

// Sorts words[first, last) by comesBefore as std::sort would, in pieces of
// at most kSortPiece words merged pairwise, looking at stop between two
// pieces: false when it was set (the words are then in no useful order).
// The words are distinct, so the order is the same as one std::sort's.
bool sortWords(std::vector<WideWord>& words, std::size_t first, std::size_t last, const std::atomic<bool>* stop) {
    constexpr std::size_t kSortPiece = 1 << 16;
    for (std::size_t at = first; at < last; at += kSortPiece) {
        if (stopSet(stop)) return false;
        std::sort(words.begin() + static_cast<std::ptrdiff_t>(at),
                  words.begin() + static_cast<std::ptrdiff_t>(std::min(last, at + kSortPiece)), comesBefore);
    }
    for (std::size_t width = kSortPiece; width < last - first; width *= 2) {
        for (std::size_t at = first; at + width < last; at += 2 * width) {
            if (stopSet(stop)) return false;
            const auto begin = words.begin() + static_cast<std::ptrdiff_t>(at);
            std::inplace_merge(begin, begin + static_cast<std::ptrdiff_t>(width),
                               words.begin() + static_cast<std::ptrdiff_t>(std::min(last, at + 2 * width)),
                               comesBefore);
        }
    }
    return true;
}

}  // namespace

bool buildBatchList(std::int32_t n, BatchList& list, std::string& fault, const std::atomic<bool>* stop) {
    fault.clear();
    list.n = n;
    list.count = static_cast<Rank>(bellNumber(n));
    list.words.assign(static_cast<std::size_t>(list.count) + 1, WideWord{});
    // Every partition once: the restricted growth strings g with g[0] = 0 and
    // g[e] <= 1 + max(g[0..e)), enumerated like an odometer.
    std::int32_t g[kEngineMaxN] = {};
    std::int32_t prefixMax[kEngineMaxN] = {};  // max of g[0..e]
    Rank count = 0;
    for (;;) {
        if (count == list.count) {
            fault = "more growth strings than B(n)";
            return false;
        }
        if (count % kStopStride == 0 && stopSet(stop)) return false;
        wordOfGrowthString(g, n, prefixMax[n - 1] + 1, list.words[static_cast<std::size_t>(++count)]);
        std::int32_t e = n - 1;
        while (e > 0 && g[e] == prefixMax[e - 1] + 1) --e;
        if (e == 0) break;
        ++g[e];
        prefixMax[e] = std::max(prefixMax[e - 1], g[e]);
        for (std::int32_t f = e + 1; f < n; ++f) {
            g[f] = 0;
            prefixMax[f] = prefixMax[e];
        }
    }
    if (count != list.count) {
        fault = "fewer growth strings than B(n)";
        return false;
    }
    if (!sortWords(list.words, 1, list.words.size(), stop)) return false;
    for (Rank r = 2; r <= count; ++r) {
        if (r % kStopStride == 0 && stopSet(stop)) return false;
        if (!comesBefore(list.words[static_cast<std::size_t>(r - 1)], list.words[static_cast<std::size_t>(r)])) {
            fault = "two words are not in strictly ascending order";
            return false;
        }
    }
    startLattice(list.lattice, n, count);
    if (stopSet(stop)) return false;
    for (Rank r = 1; r <= count; ++r) setLatticeWord(list.lattice, r, list.words[static_cast<std::size_t>(r)].at, kEngineWordLength);
    if (stopSet(stop)) return false;
    if (!finishLattice(list.lattice)) {
        fault = "two words have one key";
        return false;
    }
    return true;
}

Rank rankOfWord(const BatchList& list, const WideWord& word) {
    const auto first = list.words.begin() + 1;
    const auto at = std::lower_bound(first, list.words.end(), word, comesBefore);
    if (at == list.words.end() || std::memcmp(at->at, word.at, sizeof word.at) != 0) return 0;
    return static_cast<Rank>(at - list.words.begin());
}

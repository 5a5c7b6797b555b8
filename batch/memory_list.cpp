#include "memory_list.h"

#include <algorithm>
#include <vector>

namespace {

// Writes the canonical word of the restricted growth string g[0..n) (element
// e + 1 in block g[e], blocks numbered by their least elements) into word.
void wordOfGrowthString(const std::int32_t* g, std::int32_t n, std::int32_t blocks, PartitionWord& word) {
    for (auto& byte : word.at) byte = 0;
    int p = 0;
    for (std::int32_t b = 0; b < blocks; ++b) {
        for (std::int32_t e = 0; e < n; ++e) {
            if (g[e] == b) word.at[p++] = static_cast<std::uint8_t>(e + 2);
        }
        word.at[p++] = 1;
    }
}

}  // namespace

ListLoadOutcome buildPartitionListInMemory(std::int32_t n) {
    std::vector<PartitionWord> words(static_cast<std::size_t>(kBell[n]));
    // Every partition once: the restricted growth strings g with g[0] = 0 and
    // g[e] <= 1 + max(g[0..e)), enumerated like an odometer.
    std::int32_t g[kMaxN] = {};
    std::int32_t prefixMax[kMaxN] = {};  // max of g[0..e]
    std::int32_t count = 0;
    for (;;) {
        wordOfGrowthString(g, n, prefixMax[n - 1] + 1, words[static_cast<std::size_t>(count)]);
        ++count;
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
    const int wordLength = 2 * n + 1;
    std::sort(words.begin(), words.end(), [wordLength](const PartitionWord& a, const PartitionWord& b) {
        return compareWords(a, b, wordLength) == 1;
    });
    return loadPartitionWords(words.data(), count);
}

#include "memory_list.h"

#include <algorithm>

#include "parallel.h"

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

// The restricted growth strings g of length n with g[0] = 0 and g[e] <= 1 +
// max(g[0..e)) are the partitions, once each. Those with a given first d
// entries are enumerated on their own (enumerateFrom), so the threads share
// the list by these prefixes; where each prefix's words go is counted
// beforehand: completions[r][m] is the number of ways to fill r more
// entries after a prefix with m blocks, m * completions[r - 1][m] (the next
// element in one of the m blocks) plus completions[r - 1][m + 1] (in a new
// one). The words are sorted afterwards, so only the set of words matters,
// not where each lands before the sort.
struct Prefix {
    std::int32_t g[kEngineMaxN];
    Rank first;   // the index of its first word
    Rank count;   // its words
};

// Enumerates, like an odometer, the growth strings that start with the d
// entries of prefix, writing their words from words[prefix.first] on.
// False when their number is not prefix.count (a fault), or when stop was
// set (looked at every kStopStride words).
bool enumerateFrom(const Prefix& prefix, std::int32_t n, std::int32_t d, WideWord* words, const std::atomic<bool>* stop) {
    std::int32_t g[kEngineMaxN] = {};
    std::int32_t prefixMax[kEngineMaxN] = {};  // max of g[0..e]
    for (std::int32_t e = 0; e < n; ++e) {
        g[e] = e < d ? prefix.g[e] : 0;
        prefixMax[e] = e == 0 ? g[0] : std::max(prefixMax[e - 1], g[e]);
    }
    Rank count = 0;
    for (;;) {
        if (count == prefix.count) return false;
        if (count % kStopStride == 0 && stopSet(stop)) return false;
        wordOfGrowthString(g, n, prefixMax[n - 1] + 1, words[prefix.first + count++]);
        std::int32_t e = n - 1;
        while (e >= d && e > 0 && g[e] == prefixMax[e - 1] + 1) --e;
        if (e < d || e == 0) break;
        ++g[e];
        prefixMax[e] = std::max(prefixMax[e - 1], g[e]);
        for (std::int32_t f = e + 1; f < n; ++f) {
            g[f] = 0;
            prefixMax[f] = prefixMax[e];
        }
    }
    return count == prefix.count;
}

// The prefixes of length d (every growth string of length d), in odometer
// order, each with its place in words (from index 1 on) and its count.
std::vector<Prefix> prefixesOf(std::int32_t n, std::int32_t d) {
    // completions[r][m]: the ways to finish a growth string with r more
    // entries when m blocks are open. The table is filled for every m up to
    // n + 1, though only m <= d is read; the unread corners (r and m both
    // near n) pass 2^31 (the largest, at n = 13, is 326173191714734), so
    // the table is of 64-bit numbers and only the counts read, at most
    // B(n), are narrowed to a Rank.
    std::int64_t completions[kEngineMaxN + 1][kEngineMaxN + 2] = {};
    for (std::int32_t m = 0; m <= n + 1; ++m) completions[0][m] = 1;
    for (std::int32_t r = 1; r <= n; ++r) {
        for (std::int32_t m = 0; m + 1 <= n + 1; ++m) completions[r][m] = m * completions[r - 1][m] + completions[r - 1][m + 1];
    }
    std::vector<Prefix> prefixes;
    Prefix p{};
    std::int32_t blocks[kEngineMaxN] = {};  // 1 + max(g[0..e])
    Rank first = 1;
    for (;;) {
        blocks[0] = 1;
        for (std::int32_t e = 1; e < d; ++e) blocks[e] = std::max(blocks[e - 1], p.g[e] + 1);
        p.first = first;
        p.count = static_cast<Rank>(completions[n - d][blocks[d - 1]]);
        first += p.count;
        prefixes.push_back(p);
        std::int32_t e = d - 1;
        while (e > 0 && p.g[e] == blocks[e - 1]) --e;
        if (e == 0) return prefixes;
        ++p.g[e];
        for (std::int32_t f = e + 1; f < d; ++f) p.g[f] = 0;
    }
}

// Sorts words[first, last) by comesBefore as std::sort would, in pieces of
// at most kSortPiece words (on threads threads), merged pairwise level by
// level (the merges of one level on the threads), looking at stop between
// two pieces or merges: false when it was set (the words are then in no
// useful order). The words are distinct, so the order is the same as one
// std::sort's.
bool sortWords(std::vector<WideWord>& words, std::size_t first, std::size_t last, const std::atomic<bool>* stop,
               int threads) {
    constexpr std::int64_t kSortPiece = 1 << 16;
    const auto at = [&](std::int64_t index) { return words.begin() + static_cast<std::ptrdiff_t>(index); };
    const auto begin = static_cast<std::int64_t>(first);
    const auto end = static_cast<std::int64_t>(last);
    if (!forEachPiece(threads, begin, end, kSortPiece, [&](std::int64_t from, std::int64_t to) {
            if (stopSet(stop)) return false;
            std::sort(at(from), at(to), comesBefore);
            return true;
        })) {
        return false;
    }
    for (std::int64_t width = kSortPiece; width < end - begin; width *= 2) {
        // Merge m joins the runs that start at begin + 2 * m * width.
        const std::int64_t merges = (end - begin + 2 * width - 1) / (2 * width);
        if (!forEachPiece(threads, 0, merges, 1, [&](std::int64_t m, std::int64_t) {
                if (stopSet(stop)) return false;
                const std::int64_t from = begin + 2 * m * width;
                if (from + width < end) std::inplace_merge(at(from), at(from + width), at(std::min(end, from + 2 * width)), comesBefore);
                return true;
            })) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool buildBatchList(std::int32_t n, BatchList& list, std::string& fault, const std::atomic<bool>* stop, int threads) {
    fault.clear();
    list.n = n;
    list.count = static_cast<Rank>(bellNumber(n));
    list.words.assign(static_cast<std::size_t>(list.count) + 1, WideWord{});
    // Every partition once, enumerated by the prefixes of its first d
    // entries (203 prefixes of 6 entries from n = 8 on: enough pieces for
    // the threads, each of them thousands of words).
    const std::int32_t d = n >= 8 ? 6 : 1;
    const std::vector<Prefix> prefixes = prefixesOf(n, d);
    if (prefixes.back().first + prefixes.back().count - 1 != list.count) {
        fault = "the growth strings are not B(n)";
        return false;
    }
    std::atomic<bool> miscounted{false};
    const bool enumerated = forEachPiece(threads, 0, static_cast<std::int64_t>(prefixes.size()), 1, [&](std::int64_t p, std::int64_t) {
        if (enumerateFrom(prefixes[static_cast<std::size_t>(p)], n, d, list.words.data(), stop)) return true;
        if (!stopSet(stop)) miscounted.store(true);
        return false;
    });
    if (miscounted.load()) {
        fault = "the growth strings of a prefix are not as many as counted";
        return false;
    }
    if (!enumerated) return false;
    const Rank count = list.count;
    if (!sortWords(list.words, 1, list.words.size(), stop, threads)) return false;
    std::atomic<bool> unordered{false};
    const bool looked = forEachPiece(threads, 2, std::int64_t{count} + 1, kStopStride, [&](std::int64_t from, std::int64_t to) {
        if (stopSet(stop)) return false;
        for (auto r = static_cast<std::size_t>(from); r < static_cast<std::size_t>(to); ++r) {
            if (!comesBefore(list.words[r - 1], list.words[r])) unordered.store(true, std::memory_order_relaxed);
        }
        return true;
    });
    if (unordered.load()) {
        fault = "two words are not in strictly ascending order";
        return false;
    }
    if (!looked) return false;
    startLattice(list.lattice, n, count);
    if (stopSet(stop)) return false;
    // Each rank writes its own masks.
    forEachPiece(threads, 1, std::int64_t{count} + 1, kStopStride, [&](std::int64_t from, std::int64_t to) {
        for (auto r = static_cast<Rank>(from); r < to; ++r) {
            setLatticeWord(list.lattice, r, list.words[static_cast<std::size_t>(r)].at, kEngineWordLength);
        }
        return true;
    });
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

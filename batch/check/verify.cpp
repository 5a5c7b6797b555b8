#include "verify.h"

#include <vector>

namespace {

// Room for the elements of every base set the check is asked about (keys
// take 4 bits per element below the top bit, so up to 15).
constexpr int kMaxElements = 16;
static_assert(kEngineMaxN < kMaxElements);

// A partition as per-element block masks: bit y of of[x] is set when
// elements x and y (0-based) share a block.
struct Blocks {
    std::uint16_t of[kMaxElements];
};

Blocks blocksOfWord(const WideWord& word) {
    Blocks b{};
    std::uint16_t block = 0;
    int first = 0;  // position of the block's first element
    for (int p = 0; p < kEngineWordLength && word.at[p] != 0; ++p) {
        if (word.at[p] != 1) {
            block = static_cast<std::uint16_t>(block | (1U << (word.at[p] - 2)));
            continue;
        }
        for (int q = first; q < p; ++q) b.of[word.at[q] - 2] = block;
        block = 0;
        first = p + 1;
    }
    return b;
}

// Meet: the block of x is the intersection of its blocks in a and b.
Blocks meetOf(const Blocks& a, const Blocks& b, int n) {
    Blocks m{};
    for (int e = 0; e < n; ++e) m.of[e] = static_cast<std::uint16_t>(a.of[e] & b.of[e]);
    return m;
}

// Join: the block of the least unplaced element grows through the blocks of
// a and b until it holds everything linked to it.
Blocks joinOf(const Blocks& a, const Blocks& b, int n) {
    Blocks j{};
    std::uint32_t placed = 0;
    const std::uint32_t all = (1U << n) - 1;
    while (placed != all) {
        const int e = __builtin_ctz(~placed);
        std::uint32_t block = 1U << e;
        std::uint32_t grown = 0;
        while (grown != block) {
            grown = block;
            for (std::uint32_t rest = grown; rest != 0; rest &= rest - 1) {
                const int x = __builtin_ctz(rest);
                block |= static_cast<std::uint32_t>(a.of[x] | b.of[x]);
            }
        }
        for (std::uint32_t rest = block; rest != 0; rest &= rest - 1) {
            j.of[__builtin_ctz(rest)] = static_cast<std::uint16_t>(block);
        }
        placed |= block;
    }
    return j;
}

// The partition as a number: the least element of each element's block,
// 4 bits each, with the top bit set so that no key is 0.
std::uint64_t keyOf(const Blocks& b, int n) {
    std::uint64_t key = std::uint64_t{1} << 63;
    for (int e = 1; e < n; ++e) key |= static_cast<std::uint64_t>(__builtin_ctz(b.of[e])) << (4 * e);
    return key;
}

// A set of partitions by key: open addressing, 0 for a free slot.
struct KeySet {
    std::vector<std::uint64_t> slot;
    std::uint64_t mask;
};

// Inserts the key; false when it was there already.
bool insert(KeySet& set, std::uint64_t key) {
    for (std::uint64_t h = (key * 0x9E3779B97F4A7C15ULL) >> 32;; ++h) {
        std::uint64_t& s = set.slot[h & set.mask];
        if (s == key) return false;
        if (s == 0) {
            s = key;
            return true;
        }
    }
}

}  // namespace

bool generatesByWords(const WideWord* words, int count, int n) {
    return checkGeneration(words, count, n, nullptr) == CheckOutcome::generates;
}

CheckOutcome checkGeneration(const WideWord* words, int count, int n, const std::atomic<bool>* stop) {
    // A word holds at most kEngineMaxN elements; the table below is sized for
    // every partition of them at under half load: 2^24 slots at n = 12 (134 MB),
    // 2^26 at n = 13 (537 MB).
    if (n < 2 || n > kEngineMaxN) return CheckOutcome::fails;
    const std::int32_t atomTotal = n * (n - 1) / 2;
    // Every partition fits at under half load.
    std::uint64_t capacity = 64;
    while (capacity < 2 * static_cast<std::uint64_t>(bellNumber(n))) capacity *= 2;
    KeySet set{std::vector<std::uint64_t>(capacity, 0), capacity - 1};
    std::vector<Blocks> members;
    std::vector<std::uint8_t> isCombined;  // by member: combined already
    std::int32_t atoms = 0;
    // The members not yet combined, by height (n minus the number of
    // blocks), each list read from its cursor on.
    std::vector<std::uint32_t> waiting[kMaxElements];
    std::size_t cursor[kMaxElements] = {};
    const auto add = [&](const Blocks& b) {
        if (!insert(set, keyOf(b, n))) return;
        int blocks = 0;
        for (int e = 0; e < n; ++e) blocks += __builtin_ctz(b.of[e]) == e ? 1 : 0;
        waiting[n - blocks].push_back(static_cast<std::uint32_t>(members.size()));
        members.push_back(b);
        isCombined.push_back(0);
        if (blocks == n - 1) ++atoms;
    };
    for (int q = 0; q < count; ++q) add(blocksOfWord(words[q]));
    // Each member is combined, once, with every member combined before it,
    // and the check ends once it holds every atom (every partition is a join
    // of atoms). Turns alternate between the lowest member waiting and the
    // oldest: meets of low partitions reach the atoms soonest, but lowest
    // first alone starves the joins, and on some generating sets of n = 12
    // takes far longer than the order of adding. A member taken by one turn
    // is skipped by the other. The order changes only when a generating set
    // is recognised, not the closure.
    std::vector<std::uint32_t> combined;
    std::size_t oldest = 0;
    bool lowestTurn = true;
    for (;;) {
        if (atoms == atomTotal) break;
        std::uint32_t y = 0;
        if (lowestTurn) {
            int h = 0;
            while (h < n && (cursor[h] == waiting[h].size() || isCombined[waiting[h][cursor[h]]] != 0)) {
                if (cursor[h] == waiting[h].size()) {
                    ++h;
                } else {
                    ++cursor[h];
                }
            }
            if (h == n) break;
            y = waiting[h][cursor[h]++];
        } else {
            while (oldest < members.size() && isCombined[oldest] != 0) ++oldest;
            if (oldest == members.size()) break;
            y = static_cast<std::uint32_t>(oldest++);
        }
        lowestTurn = !lowestTurn;
        isCombined[y] = 1;
        // A row combines the new member with up to every partition of
        // n = 12, a good part of a second: the flag is looked at before it
        // and every 4096 members within it (a relaxed load beside 8192
        // closures of pairs). A row cut short leaves the set unchecked.
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) return CheckOutcome::stopped;
        for (std::size_t q = 0; q < combined.size() && atoms < atomTotal; ++q) {
            if ((q & 4095) == 4095 && stop != nullptr && stop->load(std::memory_order_relaxed)) {
                return CheckOutcome::stopped;
            }
            const Blocks a = members[combined[q]];
            const Blocks b = members[y];
            add(meetOf(a, b, n));
            add(joinOf(a, b, n));
        }
        combined.push_back(y);
    }
    return atoms == atomTotal ? CheckOutcome::generates : CheckOutcome::fails;
}

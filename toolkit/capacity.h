// Capacities and the integer types that name partitions, all derived from
// the largest base set each kind of program handles.
//
// The dialogue programs (partitions, quartex, quartex-slim) handle n = 4 to 9
// and keep their fixed program-wide arrays sized for n = 9. The search engine
// and quartex-batch handle n = 4 to 12 and size their storage once per run
// for the n at hand; the capacities for n = 12 below are the most a run can
// need.
#pragma once

#include <cstdint>

// The rank of a partition: its 1-based position in the list of all
// partitions of {1,...,n} in list order; 0 names no partition. B(11) =
// 678570 ranks do not fit in 16 bits.
using Rank = std::int32_t;
// A 1-based position in a height layer; 0 names none. Up to 1379400 at n = 12.
using LayerPosition = std::int32_t;
// A set of elements of {1,...,n}: bit x for element x + 1.
using ElementMask = std::uint16_t;

inline constexpr int kMinN = 4;
inline constexpr int kDialogueMaxN = 9;  // partitions, quartex, quartex-slim
inline constexpr int kEngineMaxN = 12;   // the search engine and quartex-batch

// B(n), the number of partitions of an n-element set, by the Bell triangle.
constexpr std::int64_t bellNumber(int n) {
    std::int64_t row[kEngineMaxN + 2] = {1};
    int length = 1;
    for (int k = 1; k <= n; ++k) {
        std::int64_t next[kEngineMaxN + 2] = {row[length - 1]};
        for (int q = 0; q < length; ++q) next[q + 1] = next[q] + row[q];
        ++length;
        for (int q = 0; q < length; ++q) row[q] = next[q];
    }
    return row[0];
}

// S(n, k), the number of partitions of an n-element set into k blocks.
constexpr std::int64_t stirling2(int n, int k) {
    if (n == 0 && k == 0) return 1;
    if (n == 0 || k == 0) return 0;
    return k * stirling2(n - 1, k) + stirling2(n - 1, k - 1);
}

// The most partitions of one height: the largest S(n, n - h).
constexpr std::int64_t largestLayer(int n) {
    std::int64_t most = 0;
    for (int h = 0; h < n; ++h) {
        if (stirling2(n, n - h) > most) most = stirling2(n, n - h);
    }
    return most;
}

constexpr std::int64_t factorial(int n) { return n <= 1 ? 1 : n * factorial(n - 1); }

// A partition of b blocks is written in n + b entries and its end marker, at
// most 2n + 1.
constexpr int wordLengthFor(int n) { return 2 * n + 1; }

inline constexpr std::int32_t kDialogueListCapacity = static_cast<std::int32_t>(bellNumber(kDialogueMaxN));
inline constexpr std::int32_t kDialogueLayerCapacity = static_cast<std::int32_t>(largestLayer(kDialogueMaxN));
inline constexpr int kDialogueWordLength = wordLengthFor(kDialogueMaxN);
inline constexpr std::int32_t kEngineListCapacity = static_cast<std::int32_t>(bellNumber(kEngineMaxN));
inline constexpr std::int32_t kEngineLayerCapacity = static_cast<std::int32_t>(largestLayer(kEngineMaxN));
inline constexpr int kEngineWordLength = wordLengthFor(kEngineMaxN);

static_assert(kDialogueListCapacity == 21147 && kDialogueLayerCapacity == 7770 && kDialogueWordLength == 19);
static_assert(largestLayer(10) == 42525 && bellNumber(11) == 678570 && largestLayer(11) == 246730);
static_assert(kEngineListCapacity == 4213597 && kEngineLayerCapacity == 1379400 && kEngineWordLength == 25);
// Masks of n bits, and the element numbers e + 1 <= 255 stored in a byte.
static_assert(kEngineMaxN <= 16 && sizeof(ElementMask) * 8 >= kEngineMaxN);
// Ranks and positions fit in 32 bits.
static_assert(kEngineListCapacity < INT32_MAX / 2 && kEngineLayerCapacity <= kEngineListCapacity);
static_assert(sizeof(Rank) == 4 && sizeof(LayerPosition) == 4);

// The number of partitions of m into exactly k parts: the block-size types
// of a layer of n - k blocks, each with one representative.
constexpr std::int64_t integerPartitions(int m, int k) {
    if (m == 0 && k == 0) return 1;
    if (m <= 0 || k <= 0) return 0;
    return integerPartitions(m - 1, k - 1) + integerPartitions(m - k, k);
}

// The candidates of a layer of L positions with R representatives: the sum
// over i = 1..R of C(L - i, 3), each term computed as m(m - 1)(m - 2) / 6.
// -1 when a product or the sum would leave 64 bits.
constexpr std::int64_t candidateCountFor(std::int64_t L, std::int64_t R) {
    std::int64_t total = 0;
    for (std::int64_t i = 1; i <= R; ++i) {
        const std::int64_t m = L - i;
        if (m < 3) continue;
        if (m > INT64_MAX / m / (m - 1)) return -1;
        const std::int64_t term = m * (m - 1) * (m - 2) / 6;
        if (term > INT64_MAX - total) return -1;
        total += term;
    }
    return total;
}

// The largest candidate count of any height of n; -1 when one leaves 64 bits.
constexpr std::int64_t largestCandidateCount(int n) {
    std::int64_t most = 0;
    for (int h = 1; h <= n - 2; ++h) {
        const std::int64_t c = candidateCountFor(stirling2(n, n - h), integerPartitions(n, n - h));
        if (c < 0) return -1;
        if (c > most) most = c;
    }
    return most;
}

// The candidate counts of every height stay inside 64 bits, and so do the
// products m(m - 1)(m - 2) that count them. The largest, height 7 of n = 12
// (L = 1379400, R = 13), is 5.7e18, about 0.62 of the range: enough room for
// a count and a rejected count, but no sum of two counts of that size.
static_assert(integerPartitions(12, 6) == 11 && integerPartitions(12, 5) == 13);
static_assert(largestCandidateCount(kEngineMaxN) == 5686633126721645280);
static_assert(largestCandidateCount(11) > 0 && largestCandidateCount(10) > 0);

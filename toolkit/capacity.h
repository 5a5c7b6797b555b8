// Capacities and the integer types that name partitions, all derived from
// the largest base set each kind of program handles.
//
// The dialogue programs (partitions, quartex, quartex-slim) handle n = 4 to 9
// and keep their fixed program-wide arrays sized for n = 9. The search engine
// and quartex-batch handle n = 4 to 13 and size their storage once per run
// for the n at hand; the capacities for n = 13 below are the most a run can
// need.
#pragma once

#include <cstdint>

#include "wide_count.h"

// The rank of a partition: its 1-based position in the list of all
// partitions of {1,...,n} in list order; 0 names no partition. B(11) =
// 678570 ranks do not fit in 16 bits, B(13) = 27644437 do not fit in 24.
using Rank = std::int32_t;
// A 1-based position in a height layer; 0 names none. Up to 9321312 at n = 13.
using LayerPosition = std::int32_t;
// A set of elements of {1,...,n}: bit x for element x + 1.
using ElementMask = std::uint16_t;

inline constexpr int kMinN = 4;
inline constexpr int kDialogueMaxN = 9;  // partitions, quartex, quartex-slim
inline constexpr int kEngineMaxN = 13;   // the search engine and quartex-batch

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
static_assert(bellNumber(12) == 4213597 && largestLayer(12) == 1379400);
static_assert(kEngineListCapacity == 27644437 && kEngineLayerCapacity == 9321312 && kEngineWordLength == 27);
static_assert(stirling2(13, 6) == kEngineLayerCapacity);  // height 7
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
// over i = 1..R of C(L - i, 3), each term computed as m(m - 1)(m - 2) / 6
// in 128 bits (wide_count.h): m^3 < 2^70 for every layer of n <= 13.
constexpr WideCount candidateCountFor(std::int64_t L, std::int64_t R) {
    WideCount total = 0;
    for (std::int64_t i = 1; i <= R; ++i) {
        const WideCount m = L - i;
        if (m < 3) continue;
        total += m * (m - 1) * (m - 2) / 6;
    }
    return total;
}

// The largest candidate count of any height of n.
constexpr WideCount largestCandidateCount(int n) {
    WideCount most = 0;
    for (int h = 1; h <= n - 2; ++h) {
        const WideCount c = candidateCountFor(stirling2(n, n - h), integerPartitions(n, n - h));
        if (c > most) most = c;
    }
    return most;
}

// Up to n = 12 the candidate counts of every height stay inside 64 bits:
// the largest, height 7 of n = 12 (L = 1379400, R = 13), is 5.7e18. At
// n = 13 heights 6 to 9 leave them: height 7 (L = 9321312, R = 14) has
// 1.9e21 candidates, about 2^70.7. So every count of candidates, of the
// rejected ones and of the split by rule is a WideCount, and so is every
// count of 4-sets of a layer, at most C(L, 4) = 3.1e26 < 2^88; the products
// of three or four positions that the candidate order's arithmetic forms
// (tasks.cpp) stay below L^4 < 2^93. Counts of tasks, runs (i, j, k, *) of
// at most L candidates each, stay below R * C(L, 2) < 2^50 and keep 64
// bits.
static_assert(integerPartitions(12, 6) == 11 && integerPartitions(12, 5) == 13 && integerPartitions(13, 6) == 14);
static_assert(largestCandidateCount(12) == 5686633126721645280);
static_assert(largestCandidateCount(12) < INT64_MAX && largestCandidateCount(13) > INT64_MAX);
static_assert(largestCandidateCount(kEngineMaxN) == candidateCountFor(9321312, 14));
static_assert(largestCandidateCount(kEngineMaxN) == WideCount{1889760345491} * 1000000000 + 756255140);
static_assert(static_cast<WideCount>(kEngineLayerCapacity) * kEngineLayerCapacity * kEngineLayerCapacity *
                  kEngineLayerCapacity < kWideCountMax / 1000);

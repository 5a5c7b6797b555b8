#include "lattice.h"

bool sameBlock(int x, int y, const PartitionWord& word) {
    if (y < x) {
        const int t = x;
        x = y;
        y = t;
    }
    int p = 0;
    while (p < kWordLength && word.at[p] != x) ++p;
    // Blocks are ascending and y >= x, so y can only follow x inside x's block.
    for (; p < kWordLength; ++p) {
        if (word.at[p] == y) return true;
        if (word.at[p] == 1) return false;
    }
    return false;
}

bool sort(int start, int end, PartitionWord& word) {
    if (start < 1 || start >= end || end > kWordLength) return false;
    int last = end;
    bool exchanged = true;
    while (exchanged && last > start) {
        exchanged = false;
        for (int p = start; p < last; ++p) {
            if (word.at[p] < word.at[p - 1]) {  // bytes p + 1 and p, 1-based
                const std::uint8_t t = word.at[p];
                word.at[p] = word.at[p - 1];
                word.at[p - 1] = t;
                exchanged = true;
            }
        }
        --last;
    }
    return true;
}

namespace {

// Writes the end marker after position k (1-based count of written bytes) and
// zeros to the end of the word.
void finishWord(int k, PartitionWord& result) {
    for (int p = k; p < kWordLength; ++p) result.at[p] = 0;
}

}  // namespace

void join(const PartitionWord& a, const PartitionWord& b, int n, PartitionWord& result) {
    const int maxCode = n + 1;
    bool isFree[kWordLength + 2];
    for (int code = 2; code <= maxCode; ++code) isFree[code] = true;
    int k = 0;       // bytes written
    int placed = 0;  // elements written
    for (int i = 2; i <= maxCode; ++i) {
        if (!isFree[i]) continue;
        // i is the least element of a new block; collect the elements linked
        // to it breadth-first through the blocks of a and of b.
        result.at[k++] = static_cast<std::uint8_t>(i);
        isFree[i] = false;
        ++placed;
        const int s = k;  // 1-based position of i
        for (int l = i + 1; l <= maxCode; ++l) {
            if (isFree[l] && (sameBlock(i, l, a) || sameBlock(i, l, b))) {
                isFree[l] = false;
                ++placed;
                result.at[k++] = static_cast<std::uint8_t>(l);
            }
        }
        if (k > s) {
            int lo = s + 1;
            int hi = k;
            while (hi >= lo && placed < n) {
                for (int m = lo; m <= hi; ++m) {
                    const int from = result.at[m - 1];
                    for (int l = i + 1; l <= maxCode; ++l) {
                        if (isFree[l] && (sameBlock(from, l, a) || sameBlock(from, l, b))) {
                            result.at[k++] = static_cast<std::uint8_t>(l);
                            isFree[l] = false;
                            ++placed;
                        }
                    }
                }
                lo = hi + 1;
                hi = k;
            }
        }
        // The elements were written in the order found; order the tail.
        // 1 <= s + 1 < k <= kWordLength: the bounds always hold.
        if (s + 1 < k) static_cast<void>(sort(s + 1, k, result));
        result.at[k++] = 1;
    }
    finishWord(k, result);
}

void meet(const PartitionWord& a, const PartitionWord& b, int n, PartitionWord& result) {
    const int maxCode = n + 1;
    bool isFree[kWordLength + 2];
    for (int code = 2; code <= maxCode; ++code) isFree[code] = true;
    int k = 0;
    for (int i = 2; i <= maxCode; ++i) {
        if (!isFree[i]) continue;
        result.at[k++] = static_cast<std::uint8_t>(i);
        isFree[i] = false;
        for (int l = i + 1; l <= maxCode; ++l) {
            if (isFree[l] && sameBlock(i, l, a) && sameBlock(i, l, b)) {
                isFree[l] = false;
                result.at[k++] = static_cast<std::uint8_t>(l);
            }
        }
        result.at[k++] = 1;
    }
    finishWord(k, result);
}

/*
 * Builds the partitions level by level in one shared array and sorts a level in place. setFirstRow
 * must run before generateRows, which grows each level by copying rows of the level before and
 * changing the copies. Sorting moves whole rows within the given bounds, so firstRow and lastRow
 * stay valid.
 */
#include "rows.h"

// The levels 1 to 9 take 1 + 2 + 5 + 15 + 52 + 203 + 877 + 4140 + 21147 = 26442 rows.
PartitionRow rowStore[kRowCapacity + 1];
std::int32_t firstRow[kMaxListSize + 1];
std::int32_t lastRow[kMaxListSize + 1];

void setFirstRow() {
    PartitionRow& row = rowStore[1];
    row.entry[1] = 1;
    row.entry[2] = 0;
    for (int p = 3; p <= kRowLength; ++p) row.entry[p] = -1;
    firstRow[1] = 1;
    lastRow[1] = 1;
}

std::int32_t blockCount(std::int32_t row) {
    std::int32_t blocks = 0;
    for (int p = 1; p <= kRowLength && rowStore[row].entry[p] != -1; ++p) {
        if (rowStore[row].entry[p] == 0) ++blocks;
    }
    return blocks;
}

void copyRow(std::int32_t src, std::int32_t dst) { rowStore[dst] = rowStore[src]; }

void insertIntoBlock(std::int32_t value, std::int32_t c, std::int32_t row) {
    std::int32_t* e = rowStore[row].entry;
    // Walk to the first position of block c, then to the 0 that closes it.
    int p = 1;
    for (int block = 1; block < c; ++p) {
        if (e[p] == 0) ++block;
    }
    while (e[p] != 0) ++p;
    // Shift positions p..18 one place right; the -1 at position 19 drops out.
    for (int q = kRowLength; q > p; --q) e[q] = e[q - 1];
    // With value 3 and c = 1, the row 1 0 2 0 gives p = 2 and becomes 1 3 0 2 0.
    e[p] = value;
}

void appendSingleton(std::int32_t value, std::int32_t row) {
    std::int32_t* e = rowStore[row].entry;
    int i = 1;
    while (e[i] != -1) ++i;
    e[i] = value;
    e[i + 1] = 0;
    for (int p = i + 2; p <= kRowLength; ++p) e[p] = -1;
}

void generateRows() {
    for (int k = 2; k <= kMaxListSize; ++k) {
        firstRow[k] = lastRow[k - 1] + 1;
        // The stretch starts empty; lastRow[k] rises before each copy, so the rows being read are
        // not overwritten.
        lastRow[k] = lastRow[k - 1];
        for (std::int32_t j = firstRow[k - 1]; j <= lastRow[k - 1]; ++j) {
            const std::int32_t b = blockCount(j);
            for (std::int32_t c = 1; c <= b; ++c) {
                ++lastRow[k];
                copyRow(j, lastRow[k]);
                insertIntoBlock(k, c, lastRow[k]);
            }
            ++lastRow[k];
            copyRow(j, lastRow[k]);
            appendSingleton(k, lastRow[k]);
        }
    }
}

int compareWithPivot(std::int32_t a, const PartitionRow& pivot) {
    for (int p = 2; p <= kRowLength; ++p) {
        const std::int32_t x = rowStore[a].entry[p];
        const std::int32_t y = pivot.entry[p];
        // 0 is below every element, so 1 0 2 0 comes before 1 2 0.
        if (x != y) return x < y ? 1 : 2;
    }
    return 0;
}

int compareRows(std::int32_t a, std::int32_t b) { return compareWithPivot(a, rowStore[b]); }

void swapRows(std::int32_t a, std::int32_t b) {
    const PartitionRow saved = rowStore[a];
    rowStore[a] = rowStore[b];
    rowStore[b] = saved;
}

void sortRows(std::int32_t lo, std::int32_t hi) {
    if (hi == lo + 1) {
        if (compareRows(lo, hi) == 2) swapRows(lo, hi);
        return;
    }
    if (hi < lo + 2) return;
    const PartitionRow pivot = rowStore[lo];
    std::int32_t i = lo + 1;
    std::int32_t j = hi;
    while (i <= j) {
        while (i <= hi && compareWithPivot(i, pivot) == 1) ++i;
        while (j > lo && compareWithPivot(j, pivot) != 1) --j;
        if (i < j) swapRows(i, j);
    }
    // j is now the last row that sorts before the pivot, or lo if none does, so this swap puts the
    // pivot in its final place.
    swapRows(lo, j);
    sortRows(lo, j - 1);
    sortRows(j + 1, hi);
}

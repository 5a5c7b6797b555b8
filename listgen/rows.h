// Partition rows: every partition of {1,...,k}, k = 1 to 9, built in memory
// and put into the fixed order of the partition list files.
//
// A row holds one partition as 19 signed entries (positions 1 to 19): the
// blocks one after the other, each listing its elements in increasing order
// and closed by 0, the blocks in increasing order of their least elements;
// -1 follows the 0 of the last block and fills every later position.
// {1,3},{2} is the row 1 3 0 2 0 -1 -1 ...
#pragma once

#include <cstdint>

inline constexpr int kRowLength = 19;
inline constexpr int kRowCapacity = 30000;
inline constexpr int kMaxListSize = 9;

struct PartitionRow {
    std::int32_t entry[kRowLength + 1];  // entry[1..19]; entry[0] unused
};

// The row store and, for each k, the stretch of rows firstRow[k]..lastRow[k]
// that holds the partitions of {1,...,k}. Program-wide; rows are 1-based.
extern PartitionRow rowStore[kRowCapacity + 1];
extern std::int32_t firstRow[kMaxListSize + 1];
extern std::int32_t lastRow[kMaxListSize + 1];

// Row 1 := {1}; firstRow[1] = lastRow[1] = 1.
void setFirstRow();
// Number of 0 entries before the first -1.
std::int32_t blockCount(std::int32_t row);
// Row dst := row src.
void copyRow(std::int32_t src, std::int32_t dst);
// value becomes the last element of block c (1-based) of the row.
void insertIntoBlock(std::int32_t value, std::int32_t c, std::int32_t row);
// {value} becomes a new block after the last block of the row.
void appendSingleton(std::int32_t value, std::int32_t row);
// Builds the rows of k = 2 to 9 from those of k - 1: each partition with b
// blocks yields b + 1 partitions, k joined to block 1, ..., block b, then {k}.
void generateRows();
// 1 when row a comes before row b, 2 when after, 0 when equal; entries are
// compared as signed integers from position 2 on (position 1 is always 1).
int compareRows(std::int32_t a, std::int32_t b);
// As compareRows, with a saved row in place of row b.
int compareWithPivot(std::int32_t a, const PartitionRow& pivot);
// Exchanges two rows.
void swapRows(std::int32_t a, std::int32_t b);
// Quicksort of rows lo..hi into ascending compareRows order, the first row of
// the stretch as pivot.
void sortRows(std::int32_t lo, std::int32_t hi);

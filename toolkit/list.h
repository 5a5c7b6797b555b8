// The loaded partition list and lookup by rank.
//
// The list file n.txt holds every partition of {1,...,n} in ascending
// compareWords order; the rank of a partition is its position in the file,
// counted from 1. The analysers load the file once and then name partitions
// by rank everywhere.
#pragma once

#include <cstdint>
#include <cstdio>

#include "word.h"

// B(9), the number of partitions of a 9-element set: the list's capacity.
inline constexpr std::int32_t kListCapacity = 21147;
// The largest base set the arrays are sized for, and the smallest analysed.
inline constexpr std::int32_t kMaxN = 9;
inline constexpr std::int32_t kMinN = 4;

// Bell numbers B(0) to B(10).
inline constexpr std::int32_t kBell[11] = {1, 1, 2, 5, 15, 52, 203, 877, 4140, 21147, 115975};

// The program-wide partition list. word[r] is the partition of rank r
// (1 <= r <= listCount); word[0] and the entries after listCount stay zero.
struct PartitionList {
    PartitionWord word[kListCapacity + 1];
    std::int32_t listCount;   // number of loaded partitions
    std::int32_t n;           // size of the base set, from the first partition
    std::int32_t maxCode;     // n + 1, the largest element byte of a word
    std::int32_t wordLength;  // 2n + 1, the bytes that compare and print
    std::int32_t dotPeriod;   // rejected candidates per progress dot
};

extern PartitionList partitionList;

// Rejected search candidates per progress dot, for n = 4 to 9.
std::int32_t dotPeriodFor(std::int32_t n);

// Reads the open list file to its end, fills partitionList and its values,
// prints one empty line and closes the file. A malformed file ends the
// program through fatalError:
//   "Bad first two lines in the input file"  the file ends before line 3;
//   "The file should not end here"           it ends right after a partition;
//   "Invalid character"                      a partition line does not parse;
//   "Too many partitions in the input file"  more than 21147 partition lines;
//   "The input file is no list of all partitions of {1,...,n}"
//       the first partition gives n outside 4..9, or the partitions are not
//       the B(n) canonical partitions of {1,...,n} in strictly ascending
//       order (a partition missing, repeated, out of order or malformed).
// With these checks passed, every join and meet of two listed partitions is
// in the list. A read error ends the program with status 217.
void loadPartitionList(std::FILE* file);

// Reads one line of the list file (at most 255 characters kept; the rest up
// to and including LF dropped) and parses it into word. Returns the result of
// parsePartition.
bool readPartitionLine(std::FILE* file, PartitionWord& word);

// The rank of word in the loaded list, 0 when the list does not hold it.
std::int32_t rankOf(const PartitionWord& word);

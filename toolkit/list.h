// A partition list of the dialogue's sizes, its loading and lookup by rank.
//
// The list file n.txt holds every partition of {1,...,n} in ascending
// compareWords order; the rank of a partition is its position in the file,
// counted from 1. The analysers load the file once into their own list (the
// dialogue's partitionList, analyser/dialogue_list.h) and then name
// partitions by rank everywhere. The procedures here read and write only the
// list they are given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "capacity.h"
#include "word.h"

// B(9), the number of partitions of a 9-element set: the list's capacity.
inline constexpr std::int32_t kListCapacity = kDialogueListCapacity;
// The largest base set the dialogue programs' arrays are sized for.
inline constexpr std::int32_t kMaxN = kDialogueMaxN;

// Bell numbers B(0) to B(13).
inline constexpr std::int32_t kBell[kEngineMaxN + 1] = {
    1, 1, 2, 5, 15, 52, 203, 877, 4140, 21147, 115975, 678570, 4213597, static_cast<std::int32_t>(bellNumber(13))};
static_assert(kBell[9] == bellNumber(9) && kBell[10] == bellNumber(10) && kBell[11] == bellNumber(11) &&
              kBell[12] == bellNumber(12));

// A partition list, sized for n = 9 (about 400 KB: keep it in static
// storage). word[r] is the partition of rank r (1 <= r <= listCount); word[0]
// and the entries after listCount stay zero once a load has run. A list in
// static storage starts empty; any other must start from PartitionList{}.
struct PartitionList {
    PartitionWord word[kListCapacity + 1];
    std::int32_t listCount;   // number of loaded partitions
    std::int32_t n;           // size of the base set, from the first partition
    std::int32_t maxCode;     // n + 1, the largest element byte of a word
    std::int32_t wordLength;  // 2n + 1, the bytes that compare and print
    std::int32_t dotPeriod;   // rejected candidates per progress dot
    std::int32_t highestFilled;  // the highest entry any load has written: a
                                 // shorter list loaded later clears up to here
};

// Rejected search candidates per progress dot, for n = 4 to 9.
std::int32_t dotPeriodFor(std::int32_t n);

// What loading a list came to.
enum class ListLoadOutcome {
    ok,                  // the list holds the list of all partitions of {1,...,n}
    badFirstLines,       // the file ends before its third line
    endsAfterPartition,  // the file ends right after a partition line
    invalidCharacter,    // a partition line does not parse
    tooManyPartitions,   // more than 21147 partitions
    notAList,            // not the B(n) canonical partitions of {1,...,n}, 4 <= n <= 9,
                         // in strictly ascending order (missing, repeated, out of
                         // order, malformed, a line of more than 19 numbers)
    unreadable,          // a read error (the file is closed)
    unclosable,          // the file was read to its end, but closing it failed
};

// The message the dialogue programs end with for a failed load:
//   badFirstLines       "Bad first two lines in the input file"
//   endsAfterPartition  "The file should not end here"
//   invalidCharacter    "Invalid character"
//   tooManyPartitions   "Too many partitions in the input file"
//   notAList            "The input file is no list of all partitions of {1,...,n}"
// and the empty text for ok. The last two are no messages of the dialogue,
// which ends with an unchecked failure instead (dialogue/console.h):
//   unreadable          "the list file cannot be read"
//   unclosable          "the list file cannot be closed"
std::string_view listLoadMessage(ListLoadOutcome outcome);

// Reads the open list file into list and closes it. The file is read by the place of
// its lines alone: two lines that are not looked into, then partition lines
// each followed by one line that is not looked into. Reading stops at the
// first fault of the first four kinds of ListLoadOutcome; otherwise the whole
// file is read and the partitions are checked as a list. With ok, list and
// its values are set, and every join and meet of two listed partitions is in
// the list. On any failure list holds no partition (listCount 0). Writes only
// list; prints nothing and ends nothing: a read error gives unreadable, a
// failing close of a file read to its end unclosable.
ListLoadOutcome loadPartitionList(PartitionList& list, std::FILE* file);

// Fills list from count words already in memory, with the checks of
// loadPartitionList: more than 21147 words give tooManyPartitions, any other
// set of words than the canonical list of some n from 4 to 9 gives notAList.
// Writes only list; prints nothing and reads no file.
ListLoadOutcome loadPartitionWords(PartitionList& list, const PartitionWord* words, std::int32_t count);

// Reads one line of the list file (at most 255 characters kept; the rest up
// to and including LF dropped) and parses it into word. Returns the outcome
// of parsePartition. A read error ends the line as the end of the file
// does; ferror(file) tells them apart.
ParseOutcome readPartitionLine(std::FILE* file, PartitionWord& word);

// The rank of word in list (a loaded one, ascending), 0 when list does not
// hold it. Binary search over list.word[1..listCount]; reads only list.
std::int32_t rankOf(const PartitionList& list, const PartitionWord& word);

// Partition sets: sets of partitions named by rank.
//
// A flag per rank answers membership at once; the slots keep the members in
// the order in which they were added, so a closure can walk the newcomers of
// each pass and a search can print its generators in the order chosen. A set
// holds ranks of one PartitionList; the operations that need the list's size
// or its words are given that list.
#pragma once

#include <cstdint>

#include "list.h"

struct PartitionSet {
    std::uint8_t member[kListCapacity + 1];   // member[r] = 1 when rank r is in the set
    std::int32_t count;                       // number of members
    std::int32_t ranks[kListCapacity + 1];    // ranks[1..count], in order of adding
};

// Empties the set: count 0 and every flag of ranks 1..list.listCount cleared.
void clearSet(const PartitionList& list, PartitionSet& set);
// True when the partition of word (rankOf in list) is a member; false for a
// word that list does not hold.
bool inSet(const PartitionList& list, const PartitionWord& word, const PartitionSet& set);
// Adds the partition of word (rankOf in list) unless it is a member already.
// False, and the set unchanged, for a word that list does not hold.
[[nodiscard]] bool putInSet(const PartitionList& list, const PartitionWord& word, PartitionSet& set);
// Adds rank r (1..listCount) unless it is a member already.
inline void addRank(std::int32_t r, PartitionSet& set) {
    if (set.member[r] == 0) {
        set.member[r] = 1;
        set.ranks[++set.count] = r;
    }
}
// destination := source (flags of ranks 1..list.listCount, count, used slots).
void copySet(const PartitionList& list, const PartitionSet& source, PartitionSet& destination);

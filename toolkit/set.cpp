/*
 * Looks words up by rankOf and keeps a set's flags, count and slots in step; both arrays are used
 * from index 1, since rank 0 marks an unknown word.
 */
#include "set.h"

#include <cstring>

void clearSet(const PartitionList& list, PartitionSet& set) {
    // Old slots may stay: addRank overwrites them from slot 1.
    set.count = 0;
    std::memset(set.member + 1, 0, static_cast<std::size_t>(list.listCount));
}

bool inSet(const PartitionList& list, const PartitionWord& word, const PartitionSet& set) {
    // A word the list does not hold (rank 0) is never a member.
    const std::int32_t r = rankOf(list, word);
    return r != 0 && set.member[r] == 1;
}

bool putInSet(const PartitionList& list, const PartitionWord& word, PartitionSet& set) {
    const std::int32_t r = rankOf(list, word);
    if (r == 0) return false;
    addRank(r, set);
    // True for a repeat as well: the answer says the list holds the word, not that the set grew.
    return true;
}

void copySet(const PartitionList& list, const PartitionSet& source, PartitionSet& destination) {
    destination.count = source.count;
    std::memcpy(destination.member + 1, source.member + 1,
                static_cast<std::size_t>(list.listCount));
    std::memcpy(destination.ranks + 1, source.ranks + 1,
                sizeof(std::int32_t) * static_cast<std::size_t>(source.count));
}

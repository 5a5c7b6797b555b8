// Sublattice closure: grows a set of partitions in place until it holds the
// join and the meet of any two of its members.
#pragma once

#include "set.h"

// The pair step of a closure: given the ranks x and y of two members, yields
// the two ranks to add, first then second.
using PairStep = void (*)(std::int32_t x, std::int32_t y, std::int32_t& first, std::int32_t& second);

// The closure by passes. A pass combines every member present at its start
// (slot i) with every member added in the previous pass (slot j), both orders
// and i = j included in the first pass, and appends new ranks in the order
// found; the closure ends after a pass that adds nothing. Members on entry
// keep their slots. A rank 0 from the pair step (a join or meet the list does
// not hold) ends the program through fatalError.
void closeByPasses(PartitionSet& set, PairStep step);

// The closure with the pair step meet-then-join computed on the words of
// partitionList (dialogue_list.h) and looked up there by rankOf.
void closeSet(PartitionSet& set);

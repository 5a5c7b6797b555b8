// Join and meet of two partitions given as canonical words.
//
// The join is the finest partition whose blocks contain the blocks of both:
// elements are together when a chain of steps inside blocks of either word
// links them. The meet's blocks are the non-empty intersections of a block of
// one word with a block of the other. Both results are canonical, so rankOf
// finds them in a loaded list. They read nothing but their arguments.
#pragma once

#include "word.h"

// True when the element codes x and y lie in one block of word. The word must
// hold x and list its blocks in ascending order (every canonical word does).
bool sameBlock(int x, int y, const PartitionWord& word);

// Sorts bytes start..end (positions from 1) of word into ascending order.
// False, and word unchanged, for bounds outside 1 <= start < end <= 19.
[[nodiscard]] bool sort(int start, int end, PartitionWord& word);

// result := the join / meet of a and b, canonical words of partitions of
// {1,...,n} (n <= kDialogueMaxN, a loaded list's n; the element codes run up
// to n + 1); result must be a third word. Positions after the end marker
// are 0.
void join(const PartitionWord& a, const PartitionWord& b, int n, PartitionWord& result);
void meet(const PartitionWord& a, const PartitionWord& b, int n, PartitionWord& result);

// The partition syntax of quartex-batch: forgiving input, one fixed output.
//
// Input, for a base set {1,...,n}:
//  - the syntax of the list files: integers separated by blanks, the
//    elements of a block followed by 0, with or without the final -1
//    ("1 2 0 3 0", "  1  2  0  3  0 -1", "1 2 0 3 0 -1 -1 " as the dialogue
//    prints it);
//  - block notation: blocks separated by "|", the elements of a block as
//    digits 1 to 9 ("12|3|45") or separated by commas ("1,2|3|4,5"). One
//    block alone is written "123" or "1,2,3". Digits run together are read
//    only while n <= 9: from n = 10 on "12" could be {1,2} or the element
//    12, so there a block without commas must be a single digit and every
//    longer run of digits ("10", "12", "10|2") is refused, naming the comma
//    and list syntaxes.
// In both, blocks and the elements of a block may stand in any order, and
// elements that are not written are singleton blocks. Whatever is not a
// partition of {1,...,n} is refused with a reason.
//
// Output: the text syntax of the list files without the trailing -1, the
// canonical word written out ("1 2 0 3 0").
#pragma once

#include <string>
#include <string_view>

#include <cstdint>

#include "wide_word.h"

// The largest base set the syntax is read for: the list-free path of
// generates goes to 64 elements.
inline constexpr int kPartitionTextMaxN = 64;

// Reads text as a partition of {1,...,n} (1 <= n <= kPartitionTextMaxN)
// into label[0..n): the block of each element, blocks numbered 0, 1, ... in
// the order of their least elements. Returns true on success; otherwise
// false with reason set, label unspecified.
bool parsePartitionLabels(std::string_view text, int n, std::uint8_t* label, std::string& reason);

// Reads text as a partition of {1,...,n} (1 <= n <= 12) into its canonical
// word. Returns true on success; otherwise false with reason set to a short
// explanation ("element 4 is repeated", ...), word unspecified.
bool parseBatchPartition(std::string_view text, int n, WideWord& word, std::string& reason);

// The canonical word in the list files' syntax without the end marker:
// every element followed by a blank, each block closed by "0"; no trailing
// blank ("1 2 0 3 0").
std::string formatPartition(const WideWord& word);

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
//  - nested lists as Python or a computer algebra system writes them: the
//    blocks as lists or sets of elements inside one list or set,
//    "[[1,2],[3,4]]", "{{1, 3}, {2, 5}}", "[(1,2),(3,)]"; brackets, braces
//    and parentheses pair as in Python, and a comma may end a list. One flat
//    list ("[1,2]") is refused, as it could be one block or its singletons.
// In all three, blocks and the elements of a block may stand in any order,
// and elements that are not written are singleton blocks. Whatever is not a
// partition of {1,...,n} is refused with a reason.
//
// Output, in one of two notations (Notation):
//  - list: the text syntax of the list files without the trailing -1, the
//    canonical word written out ("1 2 0 3 0"), what records hold by default;
//  - blocks: block notation as a paper writes it and as it is read back
//    here: the blocks of two or more elements in order of their least
//    elements, each ascending, "|" between them, the elements as digits run
//    together while n <= 9 ("12|34|56|789") and separated by commas from
//    n = 10 on ("1,10|2,3"). Singletons are left out, since every element
//    not written is read as one: a singleton 10, 11 or 12 has no writing of
//    its own (a lone "10" is refused as ambiguous), so leaving them all out
//    is the one rule that reads back at every n. The bottom, with no block of
//    two, is "1".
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

// Reads text as a partition of {1,...,n} (1 <= n <= 13) into its canonical
// word. Returns true on success; otherwise false with reason set to a short
// explanation ("element 4 is repeated", ...), word unspecified.
bool parseBatchPartition(std::string_view text, int n, WideWord& word, std::string& reason);

// The canonical word in the list files' syntax without the end marker:
// every element followed by a blank, each block closed by "0"; no trailing
// blank ("1 2 0 3 0").
std::string formatPartition(const WideWord& word);

// The notation partitions are written in: list syntax or block notation.
enum class Notation { list, blocks };

// The notation of the option --notation ("list" or "blocks"); false for any
// other name, notation untouched.
bool notationNamed(const std::string& name, Notation& notation);

// The canonical word of a partition of {1,...,n} in block notation, as above
// ("12|34", "1,10|2,3", "1" for the bottom).
std::string formatBlockNotation(const WideWord& word);

// The word in the given notation: formatPartition or formatBlockNotation.
std::string formatPartitionIn(const WideWord& word, Notation notation);

// A partition in the list syntax as formatPartition writes it ("1 2 0 3 0",
// every element of {1,...,n} written) in the given notation; the text itself
// for Notation::list, and also for text that is no such partition.
std::string partitionTextIn(const std::string& listText, Notation notation);

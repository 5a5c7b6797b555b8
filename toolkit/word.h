// Partition words and their text syntax.
//
// A PartitionWord holds one partition of {1,...,n}, n <= 9, in 19 bytes: the
// blocks one after the other, element e as the byte e + 1, the byte 1 after
// each block (the separator), then the end marker 0 and 0 in every later byte.
// Byte p of the word (p = 1 to 19) is at[p - 1].
//
// Canonical form: every element 1..n once, each block ascending and closed by
// a separator, blocks in ascending order of their least elements. With b
// blocks a word fills n + b bytes, at most 2n + 1 with its end marker, which
// for n = 9 is the 19 bytes of the word.
//
// Text syntax: integers separated by spaces, each stored as its value + 1, so
// "1 2 0 3 0" or "  1  2  0  3  0 -1" is {1,2},{3}.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int kWordLength = 19;

struct PartitionWord {
    std::uint8_t at[kWordLength];
};

// Parses one line of the text syntax into word. Spaces (and only spaces)
// separate the tokens; each token must be an optional sign and decimal digits
// within the signed 32-bit range, else the program ends with fatalError
// ("Invalid character"), as it does for an empty or blank line. The low 8 bits
// of value + 1 are stored; bytes after the last token are 0.
// A line of more than 19 numbers cannot be a partition: every token is still
// converted, but the result is the all-zero word, which no list holds, and the
// result is false. Otherwise the result is true.
bool parsePartition(std::string_view text, PartitionWord& word);

// Prints the first wordLength bytes, each as (byte - 1) and a space, then ends
// the line: {1,2},{3} for n = 3 prints "1 2 0 3 0 -1 -1 ".
void printWord(const PartitionWord& word, int wordLength);

// The height n - (number of blocks) of a canonical word: the sum over closed
// blocks of (block size - 1), up to the first end marker.
std::int32_t heightOf(const PartitionWord& word);

// Compares bytes 1..wordLength as unsigned values: 1 when a comes first, 2
// when b comes first, 0 when they agree. This is the order of the list files.
int compareWords(const PartitionWord& a, const PartitionWord& b, int wordLength);

// True when the word is the canonical word of a partition of {1,...,n}.
bool isCanonicalWord(const PartitionWord& word, int n);

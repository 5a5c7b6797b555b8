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

#include "capacity.h"

inline constexpr int kWordLength = kDialogueWordLength;

// The most characters of a typed line (or list file line) that are kept.
inline constexpr int kMaxLineLength = 255;

struct PartitionWord {
    std::uint8_t at[kWordLength];
};

// What parsePartition made of a line.
enum class ParseOutcome {
    ok,                // the word holds the line's numbers
    invalidCharacter,  // a token is no signed 32-bit integer, or the line is blank
    tooManyNumbers,    // more than 19 numbers: no partition has that many bytes
};

// The message with which the dialogue programs end on a line that does not
// parse (ParseOutcome::invalidCharacter).
inline constexpr std::string_view kInvalidCharacterMessage = "Invalid character";

// Parses one line of the text syntax into word. Spaces (and only spaces)
// separate the tokens; each token must be an optional sign and decimal digits
// within the signed 32-bit range. Only the first 255 characters count. The
// low 8 bits of value + 1 are stored; bytes after the last token are 0.
// An empty or blank line holds one empty token, which does not convert.
// Every token is converted, also past the 19th, so that a bad token is
// reported whatever its place. Unless the result is ok, word is the all-zero
// word, which no list holds. Prints nothing and never ends the program.
ParseOutcome parsePartition(std::string_view text, PartitionWord& word);

// Converts a token to a signed 32-bit integer: an optional "+" or "-" and
// decimal digits, nothing else. Returns false when the token is not such a
// number or does not fit. Shared by the partition parser and the dialogue's
// readInteger.
bool convertInteger(std::string_view token, std::int32_t& value);

// The height n - (number of blocks) of a canonical word: the sum over closed
// blocks of (block size - 1), up to the first end marker.
std::int32_t heightOf(const PartitionWord& word);

// Compares bytes 1..wordLength as unsigned values: 1 when a comes first, 2
// when b comes first, 0 when they agree. This is the order of the list files.
int compareWords(const PartitionWord& a, const PartitionWord& b, int wordLength);

// True when the word is the canonical word of a partition of {1,...,n}.
bool isCanonicalWord(const PartitionWord& word, int n);

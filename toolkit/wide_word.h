// The word of one partition of {1,...,n} for n up to 13: the bytes of the
// list files' partition words (element e as e + 1, 1 closing each block, 0
// at the end and after it) in 2 * 13 + 1 = 27 bytes. For n <= 9 its first 19
// bytes are the dialogue programs' PartitionWord, and the order of words,
// byte by byte as unsigned values, is the order of their list files.
#pragma once

#include <cstdint>
#include <cstring>

#include "capacity.h"

struct WideWord {
    std::uint8_t at[kEngineWordLength];
};

// True when a comes before b in list order. Bytes after a word's end marker
// are 0, so comparing all 27 bytes compares the first 2n + 1.
inline bool comesBefore(const WideWord& a, const WideWord& b) { return std::memcmp(a.at, b.at, sizeof a.at) < 0; }

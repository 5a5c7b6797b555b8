// The splitmix64 generator: a fixed sequence of 64-bit numbers from a seed,
// for the draws that must come out the same in every run (the audit's
// samples, the count's random images), not for anything needing strength.
#pragma once

#include <cstdint>

// Advances state and returns the next number of its sequence.
inline std::uint64_t splitMix64(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

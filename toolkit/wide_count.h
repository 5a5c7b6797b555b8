// Counts of candidates: trial numbers, candidate totals, rejected counts,
// the split of a search by rule, counts of generating sets and orbits.
//
// A layer of L partitions with R type representatives has the sum over
// i = 1..R of C(L - i, 3) candidates. At n = 13 that is up to 1.9e21
// (height 7: L = 9321312, R = 14), beyond the 9.2e18 of signed 64 bits, and
// the 4-sets of one layer that a count sums orbit by orbit reach C(L, 4),
// 3.1e26. A WideCount holds 127 bits and a sign, 1.7e38: every such count of
// n <= 14 (C(63436373, 4) = 6.8e29 at most) with room for sums and
// differences of them. It is signed so that a difference of two counts and
// the -1 of "no such point" read as they did in 64 bits.
//
// The type is the compiler's 128-bit integer (GCC and Clang); the standard
// library neither prints nor parses it, so the text forms are here, in
// exact decimal, the form of the records, checkpoints and JSON.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#if defined(__GNUC__)
__extension__ typedef __int128 WideCount;
#else
#error "WideCount needs a compiler with a 128-bit integer type"
#endif

// The largest WideCount, 2^127 - 1.
inline constexpr WideCount kWideCountMax = static_cast<WideCount>((~static_cast<unsigned __int128>(0)) >> 1);

// The exact decimal text of value: digits only, "-" first when negative, no
// leading zeros ("0" for zero). Reads only value.
std::string formatCount(WideCount value);

// Reads text as a count: an optional sign ("+" or "-") and one or more
// decimal digits, nothing else (no blank), of magnitude at most
// kWideCountMax. Returns false, with value untouched, when text is not such
// a number or is larger. A sign and leading zeros are accepted as the
// 64-bit stream readers of the checkpoints accepted them, so that a
// negative count is read and then refused by its range check, with its own
// message, as before.
bool parseCount(std::string_view text, WideCount& value);

// Reads the next blank-separated token of in as a count (parseCount); on
// failure sets in's failbit and leaves value untouched. Returns in, so that
// it chains like operator>>: (readCount(in >> word, value) && word == ...).
std::istream& readCount(std::istream& in, WideCount& value);

// a + b in sum, or false when it leaves a WideCount: the counts of a
// checkpoint are summed by this, so that a crafted file whose counts
// overflow is refused, never wrapped round to a sum that matches.
inline bool addChecked(WideCount a, WideCount b, WideCount& sum) { return !__builtin_add_overflow(a, b, &sum); }
inline bool multiplyChecked(WideCount a, WideCount b, WideCount& product) {
    return !__builtin_mul_overflow(a, b, &product);
}

// The two's complement bits of value as two 64-bit fields, the low 64 bits
// first, for messages made of 64-bit integers (quartex-batch's MPI
// messages), and back: joinCount(h) of splitCount(v, h) is v for every v.
inline void splitCount(WideCount value, std::int64_t halves[2]) {
    const auto bits = static_cast<unsigned __int128>(value);
    halves[0] = static_cast<std::int64_t>(static_cast<std::uint64_t>(bits));
    halves[1] = static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 64));
}
inline WideCount joinCount(const std::int64_t halves[2]) {
    const auto low = static_cast<std::uint64_t>(halves[0]);
    const auto high = static_cast<std::uint64_t>(halves[1]);
    return static_cast<WideCount>((static_cast<unsigned __int128>(high) << 64) | low);
}

// True when value fits a signed 64-bit integer.
inline bool fitsInt64(WideCount value) { return value >= INT64_MIN && value <= INT64_MAX; }

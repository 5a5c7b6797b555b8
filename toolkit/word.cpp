/*
 * Turns typed lines into partition words and examines such words. parsePartition checks only the
 * syntax, through convertInteger, so an ok result may still be no partition; isCanonicalWord
 * decides that. heightOf trusts its word to be canonical.
 */
#include "word.h"

#include <string>

ParseOutcome parsePartition(std::string_view text, PartitionWord& word) {
    for (auto& byte : word.at) byte = 0;
    if (text.size() > static_cast<std::size_t>(kMaxLineLength)) text = text.substr(0, kMaxLineLength);
    // Trailing spaces never form a token; an empty line still yields one
    // (empty) token, which does not convert.
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    int count = 0;
    std::size_t pos = 0;
    bool first = true;
    while (first || pos < text.size()) {
        first = false;
        while (pos < text.size() && text[pos] == ' ') ++pos;
        std::size_t end = pos;
        while (end < text.size() && text[end] != ' ') ++end;
        std::int32_t value = 0;
        if (!convertInteger(text.substr(pos, end - pos), value)) {
            for (auto& byte : word.at) byte = 0;
            return ParseOutcome::invalidCharacter;
        }
        if (count < kWordLength) {
            // Unsigned addition keeps 2147483647 + 1 defined and lets -1 wrap round to 0, the end
            // marker.
            word.at[count] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) + 1U);
        }
        ++count;
        // Steps over the space that ended the token; after the last token pos passes the end and
        // the loop stops.
        pos = end + 1;
    }
    if (count > kWordLength) {
        for (auto& byte : word.at) byte = 0;
        return ParseOutcome::tooManyNumbers;
    }
    return ParseOutcome::ok;
}

bool convertInteger(std::string_view token, std::int32_t& value) {
    std::size_t pos = 0;
    bool negative = false;
    if (pos < token.size() && (token[pos] == '+' || token[pos] == '-')) {
        negative = token[pos] == '-';
        ++pos;
    }
    if (pos == token.size()) return false;
    // Accumulate as a negative number so that -2147483648 fits.
    std::int64_t magnitude = 0;
    for (; pos < token.size(); ++pos) {
        const char ch = token[pos];
        if (ch < '0' || ch > '9') return false;
        magnitude = magnitude * 10 + (ch - '0');
        // Tested at each digit, so a long token cannot overflow the 64 bits. 2147483648 passes
        // here for the sake of a minus sign; without one the range test after the loop refuses it.
        if (magnitude > 2147483648LL) return false;
    }
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > 2147483647LL) return false;
    value = static_cast<std::int32_t>(signedValue);
    return true;
}

std::int32_t heightOf(const PartitionWord& word) {
    std::int32_t sum = 0;
    std::int32_t blockSize = 0;
    for (int p = 0; p < kWordLength && word.at[p] != 0; ++p) {
        if (word.at[p] == 1) {
            // For {1,2},{3}, bytes 2 3 1 4 1, the separators add 1 and 0: height 1, which is 3
            // elements less 2 blocks.
            sum += blockSize - 1;
            blockSize = 0;
        } else {
            ++blockSize;
        }
    }
    return sum;
}

int compareWords(const PartitionWord& a, const PartitionWord& b, int wordLength) {
    for (int p = 0; p < wordLength; ++p) {
        if (a.at[p] != b.at[p]) return a.at[p] < b.at[p] ? 1 : 2;
    }
    return 0;
}

bool isCanonicalWord(const PartitionWord& word, int n) {
    bool seen[kWordLength + 2] = {};
    int p = 0;
    int lastLeast = 0;   // least element code of the previous block
    while (p < kWordLength && word.at[p] != 0) {
        // One block: ascending elements, then the separator.
        const int least = word.at[p];
        // A separator here would close an empty block, so least < 2 refuses it; the last test
        // keeps the blocks in order of their least elements.
        if (least < 2 || least > n + 1 || least <= lastLeast) return false;
        int previous = 0;
        while (p < kWordLength && word.at[p] >= 2) {
            const int code = word.at[p];
            // The bound on code comes first because code then indexes seen.
            if (code > n + 1 || code <= previous || seen[code]) return false;
            seen[code] = true;
            previous = code;
            ++p;
        }
        // The block must end in a separator, not in the end marker or the end of the array.
        if (p == kWordLength || word.at[p] != 1) return false;
        ++p;
        lastLeast = least;
    }
    for (int code = 2; code <= n + 1; ++code) {
        if (!seen[code]) return false;
    }
    // Nothing may follow the end marker, so equal partitions have equal bytes throughout.
    for (; p < kWordLength; ++p) {
        if (word.at[p] != 0) return false;
    }
    return true;
}

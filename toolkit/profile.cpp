/*
 * Represents the heights of four partitions as a sorted record, and reads, checks, prints,
 * enumerates and counts such records. User text goes through parseProfile, which turns block
 * counts into heights and hands them to profileOf for sorting; a refusal travels in a ProfileFault
 * that profileFaultMessage puts into words. The rest relies on the sorted order, since equal
 * heights must be neighbours for the run grouping and the counts built on it. The candidate totals
 * are formed in 128 bits and give -1 once they exceed the signed 64-bit range.
 */
#include "profile.h"

#include <algorithm>

Profile uniformProfile(std::int32_t n, std::int32_t h) { return profileOf(n, h, h, h, h); }

Profile profileOf(std::int32_t n, std::int32_t h1, std::int32_t h2, std::int32_t h3, std::int32_t h4) {
    Profile profile;
    profile.n = n;
    profile.heights[0] = h1;
    profile.heights[1] = h2;
    profile.heights[2] = h3;
    profile.heights[3] = h4;
    std::sort(profile.heights, profile.heights + 4);
    return profile;
}

// The range of n is tested first, then each height against 1..n - 2 and against its left
// neighbour. For n = 4 only heights 1 and 2 pass.
bool validProfile(const Profile& profile) {
    if (profile.n < kMinN || profile.n > kEngineMaxN) return false;
    for (int t = 0; t < 4; ++t) {
        if (profile.heights[t] < 1 || profile.heights[t] > profile.n - 2) return false;
        if (t > 0 && profile.heights[t] < profile.heights[t - 1]) return false;
    }
    return true;
}

// Comparing the two ends is enough only because the heights are sorted; 2,3,1,2 left unsorted
// would pass as uniform.
bool isUniform(const Profile& profile) { return profile.heights[0] == profile.heights[3]; }

// Place 0 opens a run unconditionally, so count - 1 is a valid index when the length grows.
// Heights 1,2,2,3 give starts 0,1,3 and lengths 1,2,1.
ProfileRuns profileRuns(const Profile& profile) {
    ProfileRuns runs;
    for (int t = 0; t < 4; ++t) {
        if (t == 0 || profile.heights[t] != profile.heights[t - 1]) {
            runs.start[runs.count] = t;
            runs.height[runs.count] = profile.heights[t];
            ++runs.count;
        }
        ++runs.length[runs.count - 1];
    }
    return runs;
}

// Works in two passes: the first splits the text and checks its form, the second checks each
// value's range. So a malformed piece is reported before an out-of-range one, and profile is
// written only after both passes succeed.
bool parseProfile(const std::string& text, std::int32_t n, ProfileUnit unit, Profile& profile, ProfileFault& fault) {
    fault = ProfileFault{};
    std::int32_t values[4] = {0, 0, 0, 0};
    std::size_t start = 0;
    for (int piece = 0;; ++piece) {
        const std::size_t comma = text.find(',', start);
        // Reached only after a fourth comma. Stopping here keeps values[4] from being written, and
        // makes "1,2,3,4," a wrong count rather than an empty number.
        if (piece == 4) {
            fault.kind = ProfileFaultKind::notFour;
            return false;
        }
        const std::string word = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // One or two digits, as --height reads a height: no sign, no blank.
        bool number = !word.empty() && word.size() <= 2;
        for (const char c : word) number = number && c >= '0' && c <= '9';
        // At most two digits remain past this test, so std::stoi can neither throw nor overflow.
        // An empty piece, as in "1,,2,3", is refused here too.
        if (!number) {
            fault.kind = ProfileFaultKind::notANumber;
            fault.piece = piece;
            return false;
        }
        values[piece] = std::stoi(word);
        if (comma == std::string::npos) {
            if (piece != 3) {
                fault.kind = ProfileFaultKind::notFour;
                return false;
            }
            break;
        }
        start = comma + 1;
    }
    for (int piece = 0; piece < 4; ++piece) {
        const std::int32_t h = unit == ProfileUnit::heights ? values[piece] : n - values[piece];
        // Piece and value are recorded before the tests so that every refusal below carries them.
        // The value stays in the unit the user wrote, not the converted height.
        fault.piece = piece;
        fault.value = values[piece];
        if (unit == ProfileUnit::blocks && (values[piece] < 1 || values[piece] > n)) {
            fault.kind = ProfileFaultKind::outside;
            return false;
        }
        if (h == 0) {
            fault.kind = ProfileFaultKind::bottom;
            return false;
        }
        if (h == n - 1) {
            fault.kind = ProfileFaultKind::top;
            return false;
        }
        if (h < 0 || h > n - 1) {
            fault.kind = ProfileFaultKind::outside;
            return false;
        }
    }
    // Drops the piece and value that the loop left from the last accepted number.
    fault = ProfileFault{};
    profile = unit == ProfileUnit::heights ? profileOf(n, values[0], values[1], values[2], values[3])
                                           : profileOf(n, n - values[0], n - values[1], n - values[2], n - values[3]);
    return true;
}

std::string profileFaultMessage(const ProfileFault& fault, const std::string& option, std::int32_t n,
                                const std::string& quotedPiece) {
    // The unit is chosen by the option's name: anything other than "--blocks" is worded as
    // heights. For n = 9 the ranges read 1 to 7 heights or 2 to 8 blocks.
    const bool heights = option != "--blocks";
    const std::string of = " of n = " + std::to_string(n);
    const std::string range = heights ? "1 to " + std::to_string(n - 2) : "2 to " + std::to_string(n - 1);
    const std::string what = heights ? "height" : "block count";
    // The argument of the README's "The bottom and the top", in one line.
    const std::string why =
        ", which no generating set holds: it adds nothing to a closure, and Eq(n) has no 3-element generating set (" +
        what + "s " + range + ")";
    switch (fault.kind) {
        case ProfileFaultKind::none:
            return "";
        case ProfileFaultKind::notFour:
            return option + ": give four " + what + "s" + of + " (" + range + "), separated by commas";
        case ProfileFaultKind::notANumber:
            return option + ": " + quotedPiece + " is not a " + what + of + " (" + range + ")";
        case ProfileFaultKind::outside:
            return option + ": " + std::to_string(fault.value) + " is not a " + what + of + " (" + range + ")";
        case ProfileFaultKind::bottom:
            return option + ": " + (heights ? "height 0" : std::to_string(n) + " blocks") + " is the bottom of Eq(" +
                   std::to_string(n) + ")" + why;
        case ProfileFaultKind::top:
            return option + ": " + (heights ? "height " + std::to_string(n - 1) : std::string("1 block")) +
                   " is the top of Eq(" + std::to_string(n) + ")" + why;
    }
    return "";
}

std::string profileText(const Profile& profile) {
    std::string text;
    for (int t = 0; t < 4; ++t) text += (t > 0 ? "," : "") + std::to_string(profile.heights[t]);
    return text;
}

std::string profileBlocksText(const Profile& profile) {
    std::string text;
    for (int t = 0; t < 4; ++t) text += (t > 0 ? "," : "") + std::to_string(profile.n - profile.heights[t]);
    return text;
}

std::int64_t profileLayerSize(const Profile& profile, int place) {
    return stirling2(profile.n, profile.n - profile.heights[place]);
}

std::int64_t profileRepresentatives(const Profile& profile) {
    return integerPartitions(profile.n, profile.n - profile.heights[0]);
}

namespace {

// C(m, k) for k <= 4 in 128 bits; m below 2^31, so every product of at most
// four factors fits.
__int128 smallChoose(std::int64_t m, int k) {
    // Too few elements to choose from gives 0, while k = 0 gives 1, which a run of length one
    // relies on.
    if (m < k) return 0;
    __int128 value = 1;
    for (int q = 0; q < k; ++q) value = value * (m - q) / (q + 1);  // exact: a product of q+1 consecutive / (q+1)!
    return value;
}

}  // namespace

// For n = 4 and heights 1,1,2,2 the layers hold 6 and 7 partitions and there is 1 representative:
// C(5,1) = 5 for the first run, times C(7,2) = 21, gives 105.
std::int64_t profileCandidateTotal(const Profile& profile) {
    const ProfileRuns runs = profileRuns(profile);
    const std::int64_t first = profileLayerSize(profile, 0);
    const std::int64_t representatives = profileRepresentatives(profile);
    // The first run: member 1 at prepared position i <= R, the other m1 - 1
    // members of that run after it.
    __int128 total = 0;
    for (std::int64_t i = 1; i <= representatives; ++i) total += smallChoose(first - i, runs.length[0] - 1);
    const __int128 limit = INT64_MAX;
    // The product below fits 128 bits only if total is already within 64 bits, so the sum is
    // checked before the first multiplication.
    if (total > limit) return -1;
    for (int g = 1; g < runs.count; ++g) {
        const __int128 factor = smallChoose(profileLayerSize(profile, runs.start[g]), runs.length[g]);
        if (factor > limit) return -1;
        total *= factor;  // both at most 2^63, so the product fits 126 bits
        if (total > limit) return -1;
    }
    return static_cast<std::int64_t>(total);
}

std::int64_t containingCandidateTotal(const Profile& profile, std::int32_t hp) {
    // Four slots, because an hp that matches no height lets all four be copied before -1 is
    // returned.
    std::int32_t others[4];
    int count = 0;
    bool taken = false;
    for (int t = 0; t < 4; ++t) {
        // Only the first match is dropped; further places of height hp remain to be filled by
        // other partitions.
        if (!taken && profile.heights[t] == hp) {
            taken = true;
            continue;
        }
        others[count++] = profile.heights[t];
    }
    if (!taken) return -1;
    const __int128 limit = INT64_MAX;
    __int128 total = 1;
    for (int t = 0; t < 3;) {
        int m = 1;
        while (t + m < 3 && others[t + m] == others[t]) ++m;
        // P itself is taken out of its own layer. For n = 4, heights 1,1,1,2 and hp = 1, the
        // others are 1,1,2, giving C(6 - 1, 2) * 7 = 70.
        const std::int64_t L = stirling2(profile.n, profile.n - others[t]) - (others[t] == hp ? 1 : 0);
        const __int128 factor = smallChoose(L, m);
        if (factor > limit) return -1;
        total *= factor;
        if (total > limit) return -1;
        t += m;
    }
    return static_cast<std::int64_t>(total);
}

Profile firstProfile(std::int32_t n) { return uniformProfile(n, 1); }

// Giving the whole tail the grown value yields the smallest non-decreasing tail, so no profile is
// skipped. For n = 5, 1,2,3,3 is followed by 1,3,3,3. The last profile is left unchanged when
// false is returned.
bool nextProfile(Profile& profile) {
    const std::int32_t top = profile.n - 2;
    int t = 3;
    while (t >= 0 && profile.heights[t] == top) --t;
    if (t < 0) return false;
    const std::int32_t grown = profile.heights[t] + 1;
    for (int q = t; q < 4; ++q) profile.heights[q] = grown;
    return true;
}

std::int64_t profileCount(std::int32_t n) {
    const std::int64_t m = n - 2 + 3;
    // Dividing after the full product keeps it exact: n = 5 gives 6 * 5 * 4 * 3 / 24 = 15.
    return m * (m - 1) * (m - 2) * (m - 3) / 24;
}

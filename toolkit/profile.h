// Height profiles: the shape of a 4-element set of partitions of
// {1,...,n}, as the multiset of its four heights h1 <= h2 <= h3 <= h4.
//
// A profile is a flat record: n and the four heights in non-decreasing
// order. Four equal heights are the horizontal sets that --height H asks
// about. Block counts b = n - h name the same thing the other way round
// (--blocks), and are turned into heights as they are read.
//
// Heights run from 1 to n - 2. The bottom (height 0) and the top (height
// n - 1) never belong to a generating set for n >= 4: they are the
// sublattice's least and greatest elements whatever the other members, so
// they add nothing to a closure, and the set would generate Eq(n) with its
// other three members alone, which no 3-element set does. The parse refuses
// them with that argument.
//
// The candidates of a profile (the search's order) take one member per
// place t from the layer of height h_t: within a run of equal heights the
// positions increase, and the first member is a type representative of the
// least height's prepared layer (positions 1..R). profileCandidateTotal
// counts them.
#pragma once

#include <cstdint>
#include <string>

#include "capacity.h"

struct Profile {
    std::int32_t n = 0;
    std::int32_t heights[4] = {0, 0, 0, 0};  // h1 <= h2 <= h3 <= h4, each 1..n - 2
};

// The runs of equal heights of a profile, in order: run g holds places
// start[g] .. start[g] + length[g] - 1, all of height height[g].
struct ProfileRuns {
    int count = 0;
    int start[4] = {0, 0, 0, 0};
    int length[4] = {0, 0, 0, 0};
    std::int32_t height[4] = {0, 0, 0, 0};
};

// How a profile's text was written: heights, or block counts n - h.
enum class ProfileUnit { heights, blocks };

// Why a profile's text was refused. piece is the 0-based place (of the four)
// of the value at fault where there is one.
enum class ProfileFaultKind { none, notFour, notANumber, bottom, top, outside };
struct ProfileFault {
    ProfileFaultKind kind = ProfileFaultKind::none;
    int piece = -1;
    std::int32_t value = 0;  // the value read, for bottom, top and outside
};

// Reads: nothing. The profile of four equal heights h of n.
Profile uniformProfile(std::int32_t n, std::int32_t h);

// Reads: n and four heights in any order. Writes: the profile, sorted.
// Does not check the range (validProfile does).
Profile profileOf(std::int32_t n, std::int32_t h1, std::int32_t h2, std::int32_t h3, std::int32_t h4);

// Reads: the profile. True when n is 4..kEngineMaxN and its heights are
// non-decreasing, each 1..n - 2.
bool validProfile(const Profile& profile);

// Reads: the profile. True when its four heights are equal (today's --height).
bool isUniform(const Profile& profile);

// Reads: the profile. Writes: its runs of equal heights, in order.
ProfileRuns profileRuns(const Profile& profile);

// Reads: text "A,B,C,D", four whole numbers (one or two digits each) in any
// order, as heights or as block counts; n. Writes: profile (sorted heights)
// on success, fault on failure. True on success. The bottom (height 0, n
// blocks) and the top (height n - 1, one block) are refused as their own
// faults so that the message can give the argument.
bool parseProfile(const std::string& text, std::int32_t n, ProfileUnit unit, Profile& profile, ProfileFault& fault);

// Reads: the fault of parseProfile, the option's name ("--heights",
// "--blocks"), n, and the piece at fault as the caller quotes it for a
// message (the toolkit repeats no user input of its own; the caller passes
// "" when there is no piece). Returns the one-line message.
std::string profileFaultMessage(const ProfileFault& fault, const std::string& option, std::int32_t n,
                                const std::string& quotedPiece);

// Reads: the profile. Its heights as "h1,h2,h3,h4".
std::string profileText(const Profile& profile);
// Reads: the profile. Its block counts in the same places, "b1,b2,b3,b4"
// (so non-increasing).
std::string profileBlocksText(const Profile& profile);

// Reads: the profile. The number of partitions of height h_t, S(n, n - h_t).
std::int64_t profileLayerSize(const Profile& profile, int place);
// Reads: the profile. R, the type representatives of the least height's
// layer: the partitions of n into n - h1 parts.
std::int64_t profileRepresentatives(const Profile& profile);

// Reads: the profile. The number of its candidates,
//   (sum over i = 1..R of C(L1 - i, m1 - 1)) * product over the later runs g
//   of C(L_g, m_g),
// with m the runs' lengths and L their layer sizes; -1 when it leaves 64
// bits (the products are formed in 128 bits and checked). For four equal
// heights it is candidateCountFor(L, R).
std::int64_t profileCandidateTotal(const Profile& profile);

// Reads: the profile and the height hp of a fixed partition P (one of the
// profile's heights). The candidates of --containing P: the other three
// members over their layers in list order, equal heights increasing, P
// never one of them: the product over the runs g of the three heights of
// C(L_g - [h_g = hp], m_g). -1 when it leaves 64 bits or hp is not a height
// of the profile.
std::int64_t containingCandidateTotal(const Profile& profile, std::int32_t hp);

// Reads: n >= 3. The first profile of n in the order of count --all (all
// heights 1), and the next one after profile (the last height that can grow
// grows, the later ones take its value); false after the last (all n - 2).
// Profiles come in lexicographic order of (h1, h2, h3, h4).
Profile firstProfile(std::int32_t n);
bool nextProfile(Profile& profile);
// Reads: n. The number of profiles of n: C(n - 2 + 3, 4), multisets of four
// of the n - 2 heights.
std::int64_t profileCount(std::int32_t n);

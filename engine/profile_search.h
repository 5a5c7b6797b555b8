// The search and the count of a height profile (profile.h): 4-sets whose
// members come from up to four layers, in the candidate order of the
// README's "The candidate order of a profile", with the constraints
// --not-antichain and --containing P.
//
// The order. A candidate is a tuple of layer positions, one per free place
// t, from the layer of that place's height; equal heights take increasing
// positions. Without --containing the places are the profile's four, the
// layer of the least height h1 is the prepared one (type representatives at
// positions 1..R, engine_lattice.h's orderLayer) and the first position is
// at most R; every other layer is in plain list order. With --containing P,
// P is fixed and the free places are the other three heights of the
// profile, every layer in plain list order, P never one of them. The order
// is lexicographic in the positions; the trial number of a candidate is its
// place among the candidates that pass the constraint, from 1.
//
// Four equal heights without a constraint are searched by runSearchEngine
// (engine.h) as before; this search serves every other profile and every
// constrained one. Its work is cut into *prefixes*: the positions of every
// free place but the last; a prefix is decided whole (its last place run
// through), and the points where a search stops and resumes are prefixes.
//
// The shortcuts of a mixed search, each proved beside its code in
// profile_search.cpp: the type rule and the orbit rule (copies of earlier
// candidates, under the stabiliser of the earlier members and of P), the
// closure of the first three, and the proper sublattices that four
// partitions can be seen to lie in whatever their heights (an anchored
// pair, a split below and above, an anchored set, a compatible map:
// shortcuts.h and decision.h prove them for any four partitions), the
// sublattices remembered for the same prefix, a permutation fixing all
// four. The shortcuts of runSearchEngine that lean on four members of one
// height (too few moved elements, counted with the height of the members
// still to come; the counting mode's rules for a whole pair or triple and
// its library of sublattices) are not used here.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "counting.h"
#include "decided_by.h"
#include "engine_lattice.h"
#include "profile.h"
#include "shortcuts.h"

enum class ProfileConstraint : std::uint8_t { none, notAntichain, containing };

// The layers of one profile search, built once and only read by the workers.
struct ProfileSpace {
    const EngineLattice* lattice = nullptr;
    Profile profile;
    ProfileConstraint constraint = ProfileConstraint::none;
    Rank fixed = 0;                      // --containing: P; else 0
    int places = 4;                      // free places: 4, or 3 with --containing
    std::int32_t height[4] = {};         // of each free place, non-decreasing
    bool sameAsPrevious[4] = {};         // place t has the height of place t - 1
    bool inFirstRun[4] = {};             // place t has the least height (and the first layer is prepared)
    std::vector<Rank> ranks[4];          // per free place: ranks[1..L] of its layer, in its order
    LayerPosition L[4] = {};
    LayerPosition firstLimit = 0;        // the largest first position: R, or L[0] with --containing
    LayerPosition R = 0;                 // representatives of the prepared layer (0 with --containing)
    std::vector<LayerPosition> typeRep;  // first layer position -> its type's representative (prepared layer)
    std::vector<LayerPosition> position; // rank -> its position in the layer of its height, as searched
    LayerPosition fixedPosition = 0;     // --containing: P's position in its layer, skipped in places of its height
    LayerPosition largestLayer = 0;
    std::vector<PairMask> lastAnchored;  // last place's position -> its anchored pairs (shortcuts.h)
};

// Builds space for the profile of lattice with the constraint (fixed: P's
// rank for containing, else 0). False when the profile is not valid for the
// lattice's n, or P's height is not in the profile. Writes space only.
bool prepareProfileSpace(ProfileSpace& space, const EngineLattice& lattice, const Profile& profile,
                         ProfileConstraint constraint, Rank fixed);

// A point of the order: the prefix (the positions of the free places but
// the last) whose candidates come next. {0, 0, 0}: the beginning; the end
// has p[0] = firstLimit + 1.
struct ProfilePoint {
    std::int32_t p[3] = {0, 0, 0};
};

// The first prefix at or after point (the beginning for {0, 0, 0}), or the
// end. Reads space.
ProfilePoint firstPrefixFrom(const ProfileSpace& space, ProfilePoint point);
// The prefix after prefix, or the end. Reads space.
ProfilePoint nextPrefix(const ProfileSpace& space, ProfilePoint prefix);
// True when point is the end.
bool isProfileEnd(const ProfileSpace& space, ProfilePoint point);
// True when point is a prefix of space (or the end, or {0, 0, 0}); a
// checkpoint's point is checked with it.
bool isProfilePoint(const ProfileSpace& space, ProfilePoint point);
// The number of candidates of a profile search passing its constraint;
// without one and with --containing the closed forms of profile.h, with
// --not-antichain -1 (not computed in closed form).
std::int64_t profileSpaceCandidates(const ProfileSpace& space);

// The ranks of a candidate: fixed first with --containing, then the free
// places in order. Writes four ranks.
void profileCandidateRanks(const ProfileSpace& space, ProfilePoint prefix, LayerPosition last, Rank* four);

// True when the candidate's four ranks pass the constraint (not-antichain:
// some two comparable).
bool passesConstraint(const ProfileSpace& space, const Rank* four);

using ProfileCommit = void (*)(void* context, std::int64_t rejects, ProfilePoint next, const DecidedBy& by);
using ProfileOrbitCallback = void (*)(void* context, const Rank* four, std::int32_t stabiliser);

struct ProfileRequest {
    const ProfileSpace* space = nullptr;
    int threads = 1;
    const std::atomic<bool>* stop = nullptr;
    ProfileCommit onCommit = nullptr;    // after each committed run of prefixes, in order
    void* context = nullptr;
    ProfilePoint start;                  // the candidates before it were decided by an earlier run
    // Counting mode: go on past every generating set, and report each orbit
    // at its least image (onOrbit, in order) with its set stabiliser.
    bool counting = false;
    ProfileOrbitCallback onOrbit = nullptr;
};

enum class ProfileVerdict { found, none, stopped };

struct ProfileOutcome {
    ProfileVerdict verdict = ProfileVerdict::none;
    Rank ranks[4] = {};              // the generating set found, as profileCandidateRanks gives it
    LayerPosition positions[4] = {}; // its free places' positions
    std::int64_t rejected = 0;       // candidates (passing the constraint) decided before the verdict, in order;
                                     // counting: every candidate decided
    std::int64_t closures = 0;
    ProfilePoint next;               // where a stopped search resumes; the prefix of the set found
    DecidedBy decidedBy{};           // rejected by rule, from the start (the earlier run's are the caller's)
};

// Decides the candidates of request.space from request.start in order, on
// request.threads threads, up to the first generating set (counting: to the
// end), committing prefixes in order. Reads the request; writes only the
// outcome and what the callbacks write.
ProfileOutcome runProfileSearch(const ProfileRequest& request);

// The plain decision of one candidate, for tests and the audit: does the
// sublattice generated by the four ranks hold every partition? Reads
// lattice; writes nothing.
bool fourGenerate(const EngineLattice& lattice, const Rank* four);

// How each candidate after one prefix was decided, in order: (last
// position, the rule that rejected it, or kDecisionRules for a generating
// one), in counting mode (so every candidate is decided). For the
// soundness tests of the shortcuts. Writes trace.
using ProfileTrace = std::vector<std::pair<LayerPosition, int>>;
void traceProfilePrefix(const ProfileSpace& space, ProfilePoint prefix, ProfileTrace& trace);

// True when the candidate (prefix, last) is the least image of its orbit
// under the permutations of {1,...,n} in the order of space (none
// constraint only). Reads space; a plain walk of the stabiliser chain.
bool isLeastProfileImage(const ProfileSpace& space, ProfilePoint prefix, LayerPosition last);

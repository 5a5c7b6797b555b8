#include "profile_search.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "endomorphism.h"
#include "fast_closure.h"
#include "orbits.h"
#include "symmetry.h"

namespace {

// The budget of the search for a compatible map, as the search of one
// height gives it (decision.h).
constexpr std::int32_t kProfileMapBudget = 4096;

bool isContaining(const ProfileSpace& space) { return space.constraint == ProfileConstraint::containing; }

// The last free place; the prefix holds the places before it.
int lastPlace(const ProfileSpace& space) { return space.places - 1; }

LayerPosition highOf(const ProfileSpace& space, int t) { return t == 0 ? space.firstLimit : space.L[t]; }

// P itself is no free member: its position is skipped in the places of its
// height.
bool usable(const ProfileSpace& space, int t, LayerPosition q) {
    return !(isContaining(space) && space.height[t] == space.lattice->height[static_cast<std::size_t>(space.fixed)] &&
             q == space.fixedPosition);
}

// The first prefix at or after q in lexicographic order (q's places read
// as lower bounds), or the end.
ProfilePoint settle(const ProfileSpace& space, ProfilePoint q) {
    const int k = lastPlace(space);
    int t = 0;
    while (t < k) {
        const LayerPosition low = t == 0 ? 1 : (space.sameAsPrevious[t] ? q.p[t - 1] + 1 : 1);
        if (q.p[t] < low) {
            q.p[t] = low;
            for (int s = t + 1; s < 3; ++s) q.p[s] = 0;
        }
        while (q.p[t] <= highOf(space, t) && !usable(space, t, q.p[t])) {
            ++q.p[t];
            for (int s = t + 1; s < 3; ++s) q.p[s] = 0;
        }
        if (q.p[t] > highOf(space, t)) {
            if (t == 0) return ProfilePoint{{space.firstLimit + 1, 0, 0}};
            --t;
            ++q.p[t];
            for (int s = t + 1; s < 3; ++s) q.p[s] = 0;
            continue;
        }
        ++t;
    }
    for (int s = k; s < 3; ++s) q.p[s] = 0;
    return q;
}

// The positions of the last place that follow prefix: from its low bound
// to the end of its layer (P's position skipped by the callers).
LayerPosition lastLow(const ProfileSpace& space, ProfilePoint prefix) {
    const int k = lastPlace(space);
    return space.sameAsPrevious[k] ? prefix.p[k - 1] + 1 : 1;
}

// The block-size type of a rank as a key.
std::vector<std::int32_t> typeKey(const EngineLattice& lattice, Rank r) {
    std::vector<std::int32_t> sizes(static_cast<std::size_t>(lattice.n) + 1);
    blockSizesOf(lattice, r, sizes.data());
    return sizes;
}

bool below(const EngineLattice& lattice, Rank x, Rank y) { return meetRank(lattice.blocks, x, y) == x; }

}  // namespace

bool prepareProfileSpace(ProfileSpace& space, const EngineLattice& lattice, const Profile& profile,
                         ProfileConstraint constraint, Rank fixed) {
    if (profile.n != lattice.n || !validProfile(profile)) return false;
    space = ProfileSpace{};
    space.lattice = &lattice;
    space.profile = profile;
    space.constraint = constraint;
    space.fixed = constraint == ProfileConstraint::containing ? fixed : 0;
    if (constraint == ProfileConstraint::containing) {
        if (fixed < 1 || fixed > lattice.listCount) return false;
        const std::int32_t hp = lattice.height[static_cast<std::size_t>(fixed)];
        int taken = -1;
        for (int t = 0; t < 4 && taken < 0; ++t) {
            if (profile.heights[t] == hp) taken = t;
        }
        if (taken < 0) return false;
        space.places = 3;
        int q = 0;
        for (int t = 0; t < 4; ++t) {
            if (t != taken) space.height[q++] = profile.heights[t];
        }
    } else {
        space.places = 4;
        for (int t = 0; t < 4; ++t) space.height[t] = profile.heights[t];
    }
    space.position.assign(static_cast<std::size_t>(lattice.listCount) + 1, 0);
    // The layers: the least height prepared (representatives first) unless
    // P is fixed, every other one in list order.
    std::map<std::int32_t, EngineLayer> layers;
    for (int t = 0; t < space.places; ++t) {
        const std::int32_t h = space.height[t];
        if (layers.count(h) != 0) continue;
        EngineLayer& layer = layers[h];
        if (!isContaining(space) && h == space.height[0]) {
            orderLayer(lattice, h, layer);
        } else {
            layer.ranks.assign(1, 0);
            for (Rank r = 1; r <= lattice.listCount; ++r) {
                if (lattice.height[static_cast<std::size_t>(r)] == h) layer.ranks.push_back(r);
            }
            layer.L = static_cast<LayerPosition>(layer.ranks.size()) - 1;
            layer.R = 0;
        }
        for (LayerPosition q = 1; q <= layer.L; ++q) space.position[static_cast<std::size_t>(layer.ranks[static_cast<std::size_t>(q)])] = q;
    }
    if (isContaining(space)) {
        // P's position in the list order of its height.
        LayerPosition q = 0;
        for (Rank r = 1; r <= fixed; ++r) {
            if (lattice.height[static_cast<std::size_t>(r)] == lattice.height[static_cast<std::size_t>(fixed)]) ++q;
        }
        space.fixedPosition = q;
    }
    for (int t = 0; t < space.places; ++t) {
        const EngineLayer& layer = layers[space.height[t]];
        space.ranks[t] = layer.ranks;
        space.L[t] = layer.L;
        space.sameAsPrevious[t] = t > 0 && space.height[t] == space.height[t - 1];
        space.inFirstRun[t] = !isContaining(space) && space.height[t] == space.height[0];
        space.largestLayer = std::max(space.largestLayer, layer.L);
    }
    const int last = space.places - 1;
    space.lastAnchored.assign(static_cast<std::size_t>(space.L[last]) + 1, PairMask{{0, 0, 0}});
    for (LayerPosition q = 1; q <= space.L[last]; ++q) {
        space.lastAnchored[static_cast<std::size_t>(q)] =
            anchoredPairs(lattice.blocks, space.ranks[last][static_cast<std::size_t>(q)]);
    }
    if (isContaining(space)) {
        space.R = 0;
        space.firstLimit = space.L[0];
    } else {
        const EngineLayer& first = layers[space.height[0]];
        space.R = first.R;
        space.firstLimit = first.R;
        // Each position's representative: the one of 1..R with its type.
        std::map<std::vector<std::int32_t>, LayerPosition> representative;
        for (LayerPosition q = 1; q <= first.R; ++q) representative[typeKey(lattice, first.ranks[static_cast<std::size_t>(q)])] = q;
        space.typeRep.assign(static_cast<std::size_t>(first.L) + 1, 0);
        for (LayerPosition q = 1; q <= first.L; ++q) {
            space.typeRep[static_cast<std::size_t>(q)] = representative[typeKey(lattice, first.ranks[static_cast<std::size_t>(q)])];
        }
    }
    return true;
}

ProfilePoint firstPrefixFrom(const ProfileSpace& space, ProfilePoint point) {
    if (isProfileEnd(space, point)) return ProfilePoint{{space.firstLimit + 1, 0, 0}};
    return settle(space, point);
}

ProfilePoint nextPrefix(const ProfileSpace& space, ProfilePoint prefix) {
    ++prefix.p[lastPlace(space) - 1];
    return settle(space, prefix);
}

bool isProfileEnd(const ProfileSpace& space, ProfilePoint point) { return point.p[0] > space.firstLimit; }

bool isProfilePoint(const ProfileSpace& space, ProfilePoint point) {
    if (point.p[0] == 0 && point.p[1] == 0 && point.p[2] == 0) return true;
    if (point.p[0] == space.firstLimit + 1 && point.p[1] == 0 && point.p[2] == 0) return true;
    if (point.p[0] < 1 || point.p[0] > space.firstLimit) return false;
    const ProfilePoint settled = settle(space, point);
    return settled.p[0] == point.p[0] && settled.p[1] == point.p[1] && settled.p[2] == point.p[2];
}

std::int64_t profileSpaceCandidates(const ProfileSpace& space) {
    switch (space.constraint) {
        case ProfileConstraint::none:
            return profileCandidateTotal(space.profile);
        case ProfileConstraint::notAntichain:
            return -1;
        case ProfileConstraint::containing:
            return containingCandidateTotal(space.profile, space.lattice->height[static_cast<std::size_t>(space.fixed)]);
    }
    return -1;
}

void profileCandidateRanks(const ProfileSpace& space, ProfilePoint prefix, LayerPosition last, Rank* four) {
    int q = 0;
    if (isContaining(space)) four[q++] = space.fixed;
    const int k = lastPlace(space);
    for (int t = 0; t < k; ++t) four[q++] = space.ranks[t][static_cast<std::size_t>(prefix.p[t])];
    four[q] = space.ranks[k][static_cast<std::size_t>(last)];
}

bool passesConstraint(const ProfileSpace& space, const Rank* four) {
    if (space.constraint != ProfileConstraint::notAntichain) return true;
    for (int a = 0; a < 4; ++a) {
        for (int b = a + 1; b < 4; ++b) {
            // Only members of different heights can be comparable, and then
            // only the lower below the higher (heights are non-decreasing).
            if (space.lattice->height[static_cast<std::size_t>(four[a])] !=
                    space.lattice->height[static_cast<std::size_t>(four[b])] &&
                below(*space.lattice, four[a], four[b])) {
                return true;
            }
        }
    }
    return false;
}

bool fourGenerate(const EngineLattice& lattice, const Rank* four) {
    FastClosure c;
    prepareClosure(c, lattice);
    return sublatticeSize(c, lattice, four, 4) == lattice.listCount;
}

namespace {

// ---- Symmetry ----------------------------------------------------------------
//
// Why a copy may be rejected. Let (p_1, ..., p_k) be a candidate and sigma
// a permutation of {1,...,n} that fixes the members of the places before t
// (and P, with --containing) and maps the member of place t to a position
// q < p_t of its layer. Apply sigma to the set and write the image as a
// candidate, each run of equal heights sorted. The runs of the other
// heights before t's run are fixed; in t's run the members before t are
// fixed (call them F, all below p_t) and the image holds q, which is none of
// them (sigma is one to one and fixes them). So in t's run the image has
// one more position at or below q than the original has (the original has
// only F there, as p_t is its least position after F), and its sorted run
// first differs from the original's at that place, smaller. The image is
// lexicographically smaller. It is a candidate: its first position is the
// least of the first run, which still holds p_1 <= R (t > 1) or q < p_1
// (t's run is the first, q a position of the prepared layer below p_1 <=
// R); with P fixed it still holds P and no free member is P. It passes the
// constraint (comparability is kept by every permutation, and P is fixed),
// and has the same verdict. A search reaches a candidate only when every
// earlier one failed, so this one fails; a count counts each orbit at its
// least image, which no such sigma moves lower, so it loses nothing.
//
// The type rule is the case t in the first run without fixing anything:
// the member of place t (of the least height) whose type's representative
// r lies before p_1 goes to r by some permutation, and the image has a
// first position at most r < p_1, again an earlier candidate.

struct ProfileWorker {
    FastClosure closure;
    std::vector<std::uint32_t> covered;  // last-place position -> stamp of the sublattice covering it
    std::uint32_t stamp = 0;
    std::vector<std::uint32_t> seen;
    std::vector<LayerPosition> queue;
    std::uint32_t seenStamp = 0;
    Generators gens;
    Generators lastGens;
    Generators fourGens;
    // The prefix places already found no copy, by how much of the prefix
    // they look at: level t holds the positions p[0..t] it was shown for.
    bool levelKnown[3] = {false, false, false};
    bool levelCopy[3] = {false, false, false};
    ProfilePoint levelFor[3];
};

// Sizes w's scratch for space (its lattice, its largest layer). Writes w.
void prepareProfileWorker(ProfileWorker& w, const ProfileSpace& space) {
    prepareClosure(w.closure, *space.lattice);
    w.covered.assign(static_cast<std::size_t>(space.largestLayer) + 2, 0);
    w.seen.assign(static_cast<std::size_t>(space.largestLayer) + 2, 0);
    w.queue.assign(static_cast<std::size_t>(space.largestLayer) + 2, 0);
}

// True when the group generated by gens moves position q of place t's
// layer to an earlier position (false at once for the trivial group).
// Reads space; writes w's walk scratch.
bool orbitHasEarlier(const ProfileSpace& space, ProfileWorker& w, const Generators& gens, int t, LayerPosition q) {
    if (gens.count == 0) return false;
    if (++w.seenStamp == 0) {
        std::fill(w.seen.begin(), w.seen.end(), 0);
        w.seenStamp = 1;
    }
    return orbitHasEarlierPosition(space.lattice->blocks, gens, space.ranks[t].data(), space.position.data(), q,
                                   w.seen.data(), w.seenStamp, w.queue.data());
}

// The ranks fixed before place t: P (with --containing), then the members of
// the places before t. Returns how many.
int fixedBefore(const ProfileSpace& space, ProfilePoint prefix, int t, Rank* fixed) {
    int m = 0;
    if (isContaining(space)) fixed[m++] = space.fixed;
    for (int s = 0; s < t; ++s) fixed[m++] = space.ranks[s][static_cast<std::size_t>(prefix.p[s])];
    return m;
}

// True when the member of prefix place t is a copy by the type rule or the
// orbit rule (above). Writes w's scratch.
bool placeIsCopy(const ProfileSpace& space, ProfileWorker& w, ProfilePoint prefix, int t) {
    const LayerPosition q = prefix.p[t];
    if (space.inFirstRun[t] && t > 0 && space.typeRep[static_cast<std::size_t>(q)] < prefix.p[0]) return true;
    Rank fixed[4];
    const int m = fixedBefore(space, prefix, t, fixed);
    if (m == 0) return false;  // the first place of a search without P: a representative
    stabiliserGenerators(space.lattice->blocks, fixed, m, w.gens);
    return orbitHasEarlier(space, w, w.gens, t, q);
}

// True when some place of prefix is a copy (placeIsCopy), so that every
// candidate after the prefix is one. Each place's answer is kept in w for
// the prefixes that share the places up to it. Writes w.
bool prefixIsCopy(const ProfileSpace& space, ProfileWorker& w, ProfilePoint prefix) {
    const int k = lastPlace(space);
    for (int t = 0; t < k; ++t) {
        bool same = w.levelKnown[t];
        for (int s = 0; s <= t && same; ++s) same = w.levelFor[t].p[s] == prefix.p[s];
        if (!same) {
            w.levelCopy[t] = placeIsCopy(space, w, prefix, t);
            w.levelKnown[t] = true;
            w.levelFor[t] = prefix;
        }
        if (w.levelCopy[t]) return true;
    }
    return false;
}

// ---- The least image of an orbit --------------------------------------------
//
// The images of a set of the profile, each written as a candidate (runs
// sorted), are ordered lexicographically; every orbit has exactly one least
// image. It is a candidate: its first position is the least position a
// member of the least height can be sent to, the representative of that
// member's type, at most R. So counting the generating candidates that are
// the least of their orbits counts every orbit once, and the orbit holds
// n! / |set stabiliser| sets (orbits.h: the stabiliser of a generating set
// embeds into S_4 whatever the heights, as only the identity fixes every
// member).

// The least position of the orbit of rank q (of place t's layer) under the
// group generated by gens.
LayerPosition orbitMinimum(const ProfileSpace& space, const Generators& gens, Rank q, std::vector<std::uint8_t>& seen,
                           std::vector<LayerPosition>& queue) {
    const LayerPosition start = space.position[static_cast<std::size_t>(q)];
    if (gens.count == 0) return start;
    std::vector<Rank> visited;
    LayerPosition least = start;
    std::size_t head = 0;
    queue.clear();
    queue.push_back(static_cast<LayerPosition>(q));
    seen[static_cast<std::size_t>(q)] = 1;
    visited.push_back(q);
    while (head < queue.size()) {
        const Rank r = queue[head++];
        for (int g = 0; g < gens.count; ++g) {
            const Rank image = permutedRank(space.lattice->blocks, r, gens.image[g]);
            if (seen[static_cast<std::size_t>(image)] != 0) continue;
            seen[static_cast<std::size_t>(image)] = 1;
            visited.push_back(image);
            queue.push_back(image);
            least = std::min(least, space.position[static_cast<std::size_t>(image)]);
        }
    }
    for (const Rank r : visited) seen[static_cast<std::size_t>(r)] = 0;
    return least;
}

// The least-image walk: the images of the candidate's members under the
// permutations that send the members chosen so far onto s[0..m-1], place
// by place. At place m the least position any remaining member y of that
// place's height reaches is the least of the orbit of perm(y) under the
// stabiliser of s[0..m-1] (every permutation sending the chosen members
// there is that stabiliser after perm); at the first place it is the
// representative of y's type. One below s[m] shows a smaller image; a tie
// is followed with a permutation that sends perm(y) onto s[m] while fixing
// s[0..m-1] (any one: the others differ by the stabiliser used next).
// Within a run the least positions chosen increase, as each is the least of
// an orbit under a smaller group and the member at s[m] is fixed from then
// on, so the walk builds sorted runs, the form of a candidate.
bool leastFrom(const ProfileSpace& space, const Rank* s, const LayerPosition* sp, const Rank* members, int m,
               const std::uint8_t* perm, unsigned remaining, std::vector<std::uint8_t>& seen,
               std::vector<LayerPosition>& queue) {
    if (m == 4) return true;
    const EngineLattice& lattice = *space.lattice;
    const int n = lattice.n;
    Generators gens;
    gens.count = 0;
    if (m > 0) stabiliserGenerators(lattice.blocks, s, m, gens);
    for (int y = 0; y < 4; ++y) {
        if ((remaining & (1U << y)) == 0) continue;
        if (lattice.height[static_cast<std::size_t>(members[y])] != space.height[m]) continue;
        const Rank q = permutedRank(lattice.blocks, members[y], perm);
        const LayerPosition least = m == 0 ? space.typeRep[static_cast<std::size_t>(space.position[static_cast<std::size_t>(q)])]
                                           : orbitMinimum(space, gens, q, seen, queue);
        if (least < sp[m]) return false;
        if (least > sp[m]) continue;
        Rank from[4];
        Rank to[4];
        for (int x = 0; x < m; ++x) from[x] = to[x] = s[x];
        from[m] = q;
        to[m] = s[m];
        std::uint8_t g[kEngineMaxN];
        if (!findMapping(lattice.blocks, from, to, m + 1, g)) continue;  // cannot happen: the orbit reaches s[m]
        std::uint8_t next[kEngineMaxN];
        for (int x = 0; x < n; ++x) next[x] = g[perm[x]];
        if (!leastFrom(space, s, sp, members, m + 1, next, remaining & ~(1U << y), seen, queue)) return false;
    }
    return true;
}

// ---- Deciding a prefix ---------------------------------------------------------

struct PrefixResult {
    bool done = false;       // decided whole (else abandoned)
    bool found = false;
    LayerPosition last = 0;  // the generating set's last position
    std::int64_t rejects = 0;
    std::int64_t closures = 0;
    DecidedBy by{};
    std::vector<std::pair<std::array<Rank, 4>, std::int32_t>> orbits;  // counting: in order
};

// The candidates of the last place after prefix that pass the constraint,
// counted without deciding them (a prefix that is a copy).
std::int64_t passingCandidates(const ProfileSpace& space, ProfilePoint prefix) {
    const int k = lastPlace(space);
    std::int64_t count = 0;
    Rank four[4];
    for (LayerPosition l = lastLow(space, prefix); l <= space.L[k]; ++l) {
        if (!usable(space, k, l)) continue;
        if (space.constraint == ProfileConstraint::notAntichain) {
            profileCandidateRanks(space, prefix, l, four);
            if (!passesConstraint(space, four)) continue;
        }
        ++count;
    }
    return count;
}

// Decides the candidates after prefix in order, into result: up to the
// first generating one, or (counting) all of them with the orbits at their
// least images (when leastImages). Gives up (result.done false) when
// abandon asks. Reads space; writes w and result, and trace when given.
void decidePrefix(const ProfileSpace& space, ProfileWorker& w, ProfilePoint prefix, bool counting,
                  const AbandonRequest& abandon, PrefixResult& result, ProfileTrace* trace = nullptr,
                  bool leastImages = true) {
    result = PrefixResult{};
    const EngineLattice& lattice = *space.lattice;
    const BlockIndex& index = lattice.blocks;
    const int k = lastPlace(space);
    if (lastLow(space, prefix) > space.L[k]) {  // no candidate follows this prefix
        result.done = true;
        return;
    }
    if (prefixIsCopy(space, w, prefix)) {
        if (trace != nullptr) {
            Rank four[4];
            for (LayerPosition l = lastLow(space, prefix); l <= space.L[k]; ++l) {
                if (!usable(space, k, l)) continue;
                profileCandidateRanks(space, prefix, l, four);
                if (passesConstraint(space, four)) trace->push_back({l, ruleOrbit});
            }
        }
        result.rejects = passingCandidates(space, prefix);
        result.by.count[ruleOrbit] = result.rejects;
        result.done = true;
        return;
    }
    Rank fixed[4];
    const int m = fixedBefore(space, prefix, k, fixed);  // the three before the last
    FastClosure& c = w.closure;
    resetClosure(c);
    for (int q = 0; q < m; ++q) addMember(c, lattice, fixed[q]);
    ++result.closures;
    const ClosureOutcome three = closeFast(c, lattice, &abandon);
    if (three == ClosureOutcome::abandoned) return;
    const bool threeGenerate = three == ClosureOutcome::everything;
    const ClosureMark mark = markClosure(c);
    stabiliserGenerators(index, fixed, m, w.lastGens);
    const std::uint32_t stamp = ++w.stamp;
    if (stamp == 0) {
        std::fill(w.covered.begin(), w.covered.end(), 0);
        w.stamp = 1;
    }
    const std::uint32_t current = w.stamp;
    // What the first three share, for the rules of four partitions below.
    PairMask anchoredOfThree = anchoredPairs(index, fixed[0]);
    for (int q = 1; q < m; ++q) anchoredOfThree = anchoredOfThree & anchoredPairs(index, fixed[q]);
    const SplitBounds bounds = splitBounds(index, fixed[0], fixed[1], fixed[2], lattice.bottom, lattice.top);
    Rank four[4];
    for (int q = 0; q < m; ++q) four[q] = fixed[q];
    std::vector<std::uint8_t> seen;
    std::vector<LayerPosition> queue;
    for (LayerPosition l = lastLow(space, prefix); l <= space.L[k]; ++l) {
        if (!usable(space, k, l)) continue;
        four[3] = space.ranks[k][static_cast<std::size_t>(l)];
        if (!passesConstraint(space, four)) continue;
        if ((l & 63) == 0 && abandonAsked(abandon)) return;
        DecisionRule rule = kDecisionRules;
        bool generates = false;
        if (space.inFirstRun[k] && space.typeRep[static_cast<std::size_t>(l)] < prefix.p[0]) {
            rule = ruleOrbit;
        } else if (orbitHasEarlier(space, w, w.lastGens, k, l)) {
            rule = ruleOrbit;
        } else if (threeGenerate) {
            // The first three generate, so does every fourth member.
            generates = true;
        } else if (hasRank(c, four[3])) {
            // d in [a, b, c]: [a, b, c, d] = [a, b, c], a proper sublattice.
            rule = ruleClosureOfThree;
        } else if (!isEmpty(anchoredOfThree & space.lastAnchored[static_cast<std::size_t>(l)])) {
            // The four share an anchored pair: they lie in its proper
            // sublattice (shortcuts.h), whatever their heights.
            rule = ruleAnchoredPair;
        } else if (splitsBelowAndAbove(index, bounds, four[3])) {
            // They split into members below a partition other than the top
            // and members above one other than the bottom (shortcuts.h).
            rule = ruleSplit;
        } else if (w.covered[static_cast<std::size_t>(l)] == current) {
            // d in a proper sublattice [a, b, c, d'] closed for an earlier d'
            // of this prefix: [a, b, c, d] lies inside it.
            rule = ruleRemembered;
        } else if (w.lastGens.count > 0 && (stabiliserGenerators(index, four, 4, w.fourGens), w.fourGens.count > 0)) {
            // A permutation other than the identity fixes all four (decision.h,
            // fixedByPermutation): they do not generate. Only asked when one
            // fixes the first three, as the four's stabiliser lies in theirs.
            rule = ruleFixed;
        } else if (shareAnchoredSet(index, four)) {
            // An anchored set's proper sublattice holds all four (shortcuts.h).
            rule = ruleAnchoredSet;
        } else if (findCompatibleMap(index, four, 4, kProfileMapBudget) == MapSearch::found) {
            // A map neither the identity nor constant respects the blocks of
            // all four: they lie in the proper sublattice of the partitions
            // compatible with it (endomorphism.h). A search that reaches its
            // budget proves nothing, and the closure decides.
            rule = ruleCompatibleMap;
        } else {
            addMember(c, lattice, four[3]);
            ++result.closures;
            const ClosureOutcome outcome = closeFast(c, lattice, &abandon);
            if (outcome == ClosureOutcome::abandoned) return;
            if (outcome == ClosureOutcome::everything) {
                generates = true;
            } else {
                for (std::int32_t q = mark.count; q < c.count; ++q) {
                    const Rank r = c.member[static_cast<std::size_t>(q)];
                    if (lattice.height[static_cast<std::size_t>(r)] != space.height[k]) continue;
                    const LayerPosition pos = space.position[static_cast<std::size_t>(r)];
                    if (pos > l) w.covered[static_cast<std::size_t>(pos)] = current;
                }
                rule = ruleClosure;
            }
            truncateClosure(c, mark);
        }
        if (trace != nullptr) trace->push_back({l, generates ? kDecisionRules : rule});
        if (generates) {
            if (!counting) {
                result.found = true;
                result.last = l;
                result.done = true;
                return;
            }
            ++result.rejects;  // decided; the split by rule leaves the orbits out
            if (space.constraint == ProfileConstraint::none && leastImages) {
                LayerPosition sp[4];
                for (int t = 0; t < k; ++t) sp[t] = prefix.p[t];
                sp[k] = l;
                if (seen.empty()) seen.assign(static_cast<std::size_t>(lattice.listCount) + 1, 0);
                std::uint8_t identity[kEngineMaxN];
                for (int x = 0; x < lattice.n; ++x) identity[x] = static_cast<std::uint8_t>(x);
                if (leastFrom(space, four, sp, four, 0, identity, 15U, seen, queue)) {
                    result.orbits.push_back({{four[0], four[1], four[2], four[3]}, setStabiliserOrder(index, four)});
                }
            }
            continue;
        }
        ++result.rejects;
        ++result.by.count[rule];
    }
    result.done = true;
}

}  // namespace

void traceProfilePrefix(const ProfileSpace& space, ProfilePoint prefix, ProfileTrace& trace) {
    ProfileWorker w;
    prepareProfileWorker(w, space);
    const std::atomic<std::int64_t> never{INT64_MAX};
    const AbandonRequest abandon{&never, 0, nullptr};
    PrefixResult result;
    trace.clear();
    decidePrefix(space, w, prefix, true, abandon, result, &trace, false);  // the rules alone, no orbits counted
}

bool isLeastProfileImage(const ProfileSpace& space, ProfilePoint prefix, LayerPosition last) {
    Rank four[4];
    profileCandidateRanks(space, prefix, last, four);
    LayerPosition sp[4] = {prefix.p[0], prefix.p[1], prefix.p[2], last};
    std::vector<std::uint8_t> seen(static_cast<std::size_t>(space.lattice->listCount) + 1, 0);
    std::vector<LayerPosition> queue;
    std::uint8_t identity[kEngineMaxN];
    for (int x = 0; x < space.lattice->n; ++x) identity[x] = static_cast<std::uint8_t>(x);
    return leastFrom(space, four, sp, four, 0, identity, 15U, seen, queue);
}

ProfileOutcome runProfileSearch(const ProfileRequest& request) {
    const ProfileSpace& space = *request.space;
    ProfileOutcome outcome;
    const int threads = std::max(1, request.threads);
    std::vector<std::unique_ptr<ProfileWorker>> workers;
    for (int q = 0; q < threads; ++q) {
        workers.push_back(std::make_unique<ProfileWorker>());
        prepareProfileWorker(*workers.back(), space);
    }
    ProfilePoint at = firstPrefixFrom(space, request.start);
    outcome.next = at;
    // Prefixes are decided in batches: the threads take the batch's prefixes
    // by an atomic counter, and the calling thread commits their results in
    // order once the batch is done, so that counts, the first set and the
    // points reported follow the candidate order whatever the threads. A
    // batch grows while it takes under a tenth of a second.
    std::size_t batchSize = 16;
    std::vector<ProfilePoint> batch;
    std::vector<PrefixResult> results;
    auto lastReport = std::chrono::steady_clock::now();
    while (!isProfileEnd(space, at)) {
        if (request.stop != nullptr && request.stop->load(std::memory_order_relaxed)) {
            outcome.verdict = ProfileVerdict::stopped;
            return outcome;
        }
        batch.clear();
        for (ProfilePoint p = at; batch.size() < batchSize && !isProfileEnd(space, p); p = nextPrefix(space, p)) {
            batch.push_back(p);
        }
        results.assign(batch.size(), PrefixResult{});
        std::atomic<std::size_t> nextSlot{0};
        std::atomic<std::int64_t> firstFound{static_cast<std::int64_t>(batch.size())};
        const auto started = std::chrono::steady_clock::now();
        auto work = [&](ProfileWorker& w) {
            for (;;) {
                const std::size_t slot = nextSlot.fetch_add(1);
                if (slot >= batch.size()) return;
                const AbandonRequest abandon{&firstFound, static_cast<std::int64_t>(slot), request.stop};
                if (abandonAsked(abandon)) continue;
                decidePrefix(space, w, batch[slot], request.counting, abandon, results[slot]);
                if (results[slot].found) {
                    std::int64_t seenFirst = firstFound.load();
                    while (static_cast<std::int64_t>(slot) < seenFirst &&
                           !firstFound.compare_exchange_weak(seenFirst, static_cast<std::int64_t>(slot))) {
                    }
                }
            }
        };
        if (threads == 1) {
            work(*workers[0]);
        } else {
            std::vector<std::thread> pool;
            for (int q = 0; q < threads; ++q) pool.emplace_back(work, std::ref(*workers[static_cast<std::size_t>(q)]));
            for (std::thread& t : pool) t.join();
        }
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (took < 0.05 && batchSize < (1U << 20)) batchSize *= 2;
        if (took > 0.2 && batchSize > 1) batchSize /= 2;
        // Commit in order, up to the first prefix not decided whole.
        std::int64_t rejects = 0;
        DecidedBy by{};
        std::size_t slot = 0;
        bool found = false;
        for (; slot < batch.size(); ++slot) {
            const PrefixResult& r = results[slot];
            if (!r.done) break;
            rejects += r.rejects;
            outcome.closures += r.closures;
            addDecided(by, r.by);
            if (request.onOrbit != nullptr) {
                for (const auto& orbit : r.orbits) request.onOrbit(request.context, orbit.first.data(), orbit.second);
            }
            if (r.found) {
                found = true;
                profileCandidateRanks(space, batch[slot], r.last, outcome.ranks);
                const int k = lastPlace(space);
                for (int t = 0; t < k; ++t) outcome.positions[t] = batch[slot].p[t];
                outcome.positions[k] = r.last;
                at = batch[slot];
                break;
            }
        }
        if (!found) at = slot < batch.size() ? batch[slot] : nextPrefix(space, batch.back());
        outcome.rejected += rejects;
        addDecided(outcome.decidedBy, by);
        outcome.next = at;
        const auto now = std::chrono::steady_clock::now();
        if (request.onCommit != nullptr && (rejects > 0 || found || now - lastReport > std::chrono::milliseconds(100))) {
            request.onCommit(request.context, rejects, at, by);
            lastReport = now;
        }
        if (found) {
            outcome.verdict = ProfileVerdict::found;
            return outcome;
        }
        if (slot < batch.size()) {
            outcome.verdict = ProfileVerdict::stopped;
            return outcome;
        }
    }
    outcome.verdict = ProfileVerdict::none;
    return outcome;
}

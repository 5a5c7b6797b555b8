// The audit of a count (count_audit.h): the sample drawn before the count,
// the reservoir of counted orbits, and their decision again by the
// independent closure of verify.h; and the names of the members' types.
#include "count_audit.h"

#include <algorithm>

#include "orbits.h"
#include "verify.h"

// Draws the audit's candidates: i among the representatives, j < k < l after it.
void drawCandidates(CountAudit& audit, const EngineLayer& layer) {
    for (int q = 0; q < CountAudit::kCandidates; ++q) {
        const LayerPosition i = 1 + static_cast<LayerPosition>(audit.random() % static_cast<std::uint64_t>(layer.R));
        if (layer.L - i < 3) continue;
        std::array<LayerPosition, 4> c{i, 0, 0, 0};
        while (c[1] == c[2] || c[2] == c[3] || c[1] == c[3]) {
            for (std::size_t m = 1; m < 4; ++m) {
                c[m] = i + 1 + static_cast<LayerPosition>(audit.random() % static_cast<std::uint64_t>(layer.L - i));
            }
        }
        std::sort(c.begin() + 1, c.end());
        audit.candidates.push_back(c);
    }
    std::sort(audit.candidates.begin(), audit.candidates.end());
    audit.candidates.erase(std::unique(audit.candidates.begin(), audit.candidates.end()), audit.candidates.end());
    audit.counted.assign(audit.candidates.size(), false);
}

// Feeds one committed orbit to the audit. Writes audit.
void auditOrbit(CountAudit& audit, const CountedOrbit& orbit) {
    const std::array<LayerPosition, 4> s{orbit.position[0], orbit.position[1], orbit.position[2], orbit.position[3]};
    const auto at = std::lower_bound(audit.candidates.begin(), audit.candidates.end(), s);
    if (at != audit.candidates.end() && *at == s) audit.counted[static_cast<std::size_t>(at - audit.candidates.begin())] = true;
    ++audit.orbitsSeen;
    if (audit.orbits.size() < CountAudit::kOrbits) {
        audit.orbits.push_back(s);
    } else {
        const std::uint64_t q = audit.random() % static_cast<std::uint64_t>(audit.orbitsSeen);
        if (q < CountAudit::kOrbits) audit.orbits[q] = s;
    }
}

namespace {

// True when the candidate s lies in the row of a point before p.
bool rowBefore(const std::array<LayerPosition, 4>& s, SearchPoint p) {
    return pointBefore(SearchPoint{s[0], s[1], s[2]}, p);
}

}  // namespace

// Re-decides the audit's sample: "" when it agrees with the count, else what
// disagrees. Only the candidates from start (where this run resumed) up to
// next (the count's committed point) were decided by this run.
std::string checkAudit(const CountAudit& audit, const BatchList& list, const EngineLayer& layer,
                       const LayerView& view, SearchPoint start, SearchPoint next) {
    const auto words = [&](const std::array<LayerPosition, 4>& s, WideWord* out) {
        for (std::size_t m = 0; m < 4; ++m) out[m] = list.words[static_cast<std::size_t>(layer.ranks[static_cast<std::size_t>(s[m])])];
    };
    const auto text = [](const std::array<LayerPosition, 4>& s) {
        return "(" + std::to_string(s[0]) + ", " + std::to_string(s[1]) + ", " + std::to_string(s[2]) + ", " +
               std::to_string(s[3]) + ")";
    };
    OrbitScratch scratch;
    prepareOrbitScratch(scratch, layer.L);
    for (const auto& s : audit.orbits) {
        WideWord set[4];
        words(s, set);
        if (!generatesByWords(set, 4, list.n)) return "the counted set at layer positions " + text(s) + " does not generate";
        if (!isLeastOfOrbit(view, scratch, s.data(), 4)) {
            return "the counted set at layer positions " + text(s) + " is not the least of its orbit";
        }
    }
    for (std::size_t q = 0; q < audit.candidates.size(); ++q) {
        const auto& s = audit.candidates[q];
        if (!rowBefore(s, next) || rowBefore(s, start)) continue;
        WideWord set[4];
        words(s, set);
        const bool expected = generatesByWords(set, 4, list.n) && isLeastOfOrbit(view, scratch, s.data(), 4);
        if (expected != audit.counted[q]) {
            return "the candidate at layer positions " + text(s) + (expected ? " generates and is the least of its orbit, but was not counted"
                                                                              : " was counted, but does not generate or is not the least of its orbit");
        }
    }
    return "";
}

// The type of the partition of rank r: its block sizes, descending, joined by "+".
std::string typeName(const EngineLattice& lattice, Rank r) {
    std::int32_t sizes[kEngineMaxN + 1] = {};
    blockSizesOf(lattice, r, sizes);
    std::string name;
    for (std::int32_t s = lattice.n; s >= 1; --s) {
        for (std::int32_t q = 0; q < sizes[s]; ++q) {
            if (!name.empty()) name += "+";
            name += std::to_string(s);
        }
    }
    return name;
}


// The audit of a count and the names of its types, shared by the count
// command and the Python module's count(): a few counted orbits and a few
// candidates of the layer, re-decided by the independent closure of
// verify.h. The orbits are a reservoir sample of those committed, each of
// which must generate and be the least of its orbit (a walk that counted a
// copy shows there); the candidates are drawn before the count, and each
// must be counted exactly when it generates and is the least of its orbit,
// so that a shortcut that wrongly rejected a generating candidate (or a
// count that took a copy) shows.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "counting.h"
#include "engine_lattice.h"
#include "layer_view.h"
#include "memory_list.h"
#include "search_point.h"

struct CountAudit {
    static constexpr int kOrbits = 16;
    static constexpr int kCandidates = 64;
    std::mt19937_64 random;
    std::int64_t orbitsSeen = 0;
    std::vector<std::array<LayerPosition, 4>> orbits;      // the reservoir
    std::vector<std::array<LayerPosition, 4>> candidates;  // drawn, ascending
    std::vector<bool> counted;                              // by candidate: met among the orbits
};

// Draws the audit's candidates: i among the representatives, j < k < l after
// it. Reads audit.random (seeded by the caller); writes audit.
void drawCandidates(CountAudit& audit, const EngineLayer& layer);

// Feeds one committed orbit to the audit. Writes audit.
void auditOrbit(CountAudit& audit, const CountedOrbit& orbit);

// Re-decides the audit's sample: "" when it agrees with the count, else what
// disagrees. Only the candidates from start (where this run resumed) up to
// next (the count's committed point) were decided by this run.
std::string checkAudit(const CountAudit& audit, const BatchList& list, const EngineLayer& layer,
                       const LayerView& view, SearchPoint start, SearchPoint next);

// The type of the partition of rank r: its block sizes, descending, joined by "+".
std::string typeName(const EngineLattice& lattice, Rank r);

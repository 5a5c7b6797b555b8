// Points of the candidate order and their arithmetic: where a search
// starts, where it stopped, how many candidates lie before a point. Shared
// by the engine's scheduler, its tasks and every caller that keeps or cuts
// a search (checkpoints, ranges of workers).
#pragma once

#include <cstdint>

#include "capacity.h"

struct EngineLayer;

// A place in the candidate order: the candidates (i, j, k, l) before (i, j, k, k + 1) in
// lexicographic order of layer positions.
//
// In a layer of L partitions with R representatives the points a search can
// start from are {1, 2, 3} (the beginning; {0, 0, 0} says the same), every
// (i, j, k) with 1 <= i <= R, i < j <= L - 2, j < k <= L - 1, and the end
// {R + 1, R + 2, R + 3}, after the last candidate. The engine reports only
// points of this form.
struct SearchPoint { std::int32_t i, j, k; };

// The candidate order of points: lexicographic in (i, j, k), so that p
// before q means every candidate before p is before q too. The order and
// the sameness of points are written here only.
inline bool pointBefore(SearchPoint p, SearchPoint q) {
    if (p.i != q.i) return p.i < q.i;
    if (p.j != q.j) return p.j < q.j;
    return p.k < q.k;
}
inline bool samePoint(SearchPoint p, SearchPoint q) { return p.i == q.i && p.j == q.j && p.k == q.k; }

// The end point {R + 1, R + 2, R + 3} of the prepared layer.
SearchPoint searchEnd(const EngineLayer& layer);

// True when p is a point a search of the prepared layer can start from
// (see SearchPoint).
bool isSearchPoint(const EngineLayer& layer, SearchPoint p);

// The number of candidates of the prepared layer before the point p; -1 when
// p is not a search point. With the candidates counted by their first three
// positions: the sum of C(L - i', 3) for i' < i, of C(L - j', 2) for
// i < j' < j and of L - k' for j < k' < k, each sum in closed form.
WideCount candidatesBefore(const EngineLayer& layer, SearchPoint p);

// The first point of the prepared layer at or after the candidate that comes
// candidates places after the point p, in candidate order: a boundary for
// cutting the layer into ranges of about that many candidates (more when a
// pair's run is cut only at its (i, j, k)). The end when that is past the last
// candidate; p itself when candidates <= 0. p is a point of the layer.
SearchPoint pointAfter(const EngineLayer& layer, SearchPoint p, WideCount candidates);

// The layer positions i < j < k < l of the candidate with index candidates
// before it in candidate order (0 for the first), into position; false,
// with position untouched, when the layer has no such candidate. The
// inverse of candidatesBefore: (i, j, k) is the last point with at most
// index candidates before it, and l follows k by the rest. Walks the
// positions one by one: meant for a few candidates, not for every one.
bool candidateAt(const EngineLayer& layer, WideCount index, std::int32_t position[4]);

// The order of the points (i, j, k) of a layer in one signed 64-bit key, for
// the cancel line that the engine's threads read with one atomic load while
// they close (decision.h): p comes before q in candidate order exactly when
// pointKey(p) < pointKey(q), as the candidates before them do. The numbers of
// candidates before a point reach 1.9e21 at n = 13, past 64 bits; the point
// itself packs into 11 + 26 + 26 bits, since positions stay below 2^26
// (9321312 at n = 13, 63436373 at n = 14) and i below 2^11. Every key is at
// least 0.
inline std::int64_t pointKey(SearchPoint p) {
    return (static_cast<std::int64_t>(p.i) << 52) | (static_cast<std::int64_t>(p.j) << 26) | p.k;
}
static_assert(kEngineLayerCapacity + 3 < (1 << 26));

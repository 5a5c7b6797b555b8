// Points of the candidate order and their arithmetic: where a search
// starts, where it stopped, how many candidates lie before a point. Shared
// by the engine's scheduler, its tasks and every caller that keeps or cuts
// a search (checkpoints, ranges of workers).
#pragma once

#include <cstdint>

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
std::int64_t candidatesBefore(const EngineLayer& layer, SearchPoint p);

// The first point of the prepared layer at or after the candidate that comes
// candidates places after the point p, in candidate order: a boundary for
// cutting the layer into ranges of about that many candidates (more when a
// pair's run is cut only at its (i, j, k)). The end when that is past the last
// candidate; p itself when candidates <= 0. p is a point of the layer.
SearchPoint pointAfter(const EngineLayer& layer, SearchPoint p, std::int64_t candidates);

// The layer positions i < j < k < l of the candidate with index candidates
// before it in candidate order (0 for the first), into position; false,
// with position untouched, when the layer has no such candidate. The
// inverse of candidatesBefore: (i, j, k) is the last point with at most
// index candidates before it, and l follows k by the rest. Walks the
// positions one by one: meant for a few candidates, not for every one.
bool candidateAt(const EngineLayer& layer, std::int64_t index, std::int32_t position[4]);

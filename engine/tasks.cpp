#include "tasks.h"

#include <algorithm>

#include "decision.h"
#include "engine_lattice.h"

namespace {

// C(m, 2), C(m, 3) and C(m, 4) in 128 bits; 0 when m is below the lower
// index. C(m, 4) exceeds 64 bits for the layers of n = 11 and up
// (C(246730, 4) is about 1.5e20, C(9321312, 4) about 3.1e26), and so does
// C(m, 3) from n = 13 on (C(9321312, 3) is about 1.3e20); the products of
// four factors stay below L^4 < 2^93 (capacity.h).
WideCount choose2(WideCount m) { return m >= 2 ? m * (m - 1) / 2 : 0; }
WideCount choose3(WideCount m) { return m >= 3 ? m * (m - 1) * (m - 2) / 6 : 0; }
WideCount choose4(WideCount m) { return m >= 4 ? m * (m - 1) * (m - 2) * (m - 3) / 24 : 0; }

// The first point at or after p in candidate order, in a layer of L
// partitions with R representatives: p itself when it is a point of the
// layer, else the start of the next pair (i, j) or of the next i, else the
// end. p has i >= 1, j > i and k > j.
SearchPoint firstPointFrom(std::int32_t L, std::int32_t R, SearchPoint p) {
    if (p.k > L - 1) {
        ++p.j;
        p.k = p.j + 1;
    }
    while (p.i <= R && p.j > L - 2) {
        ++p.i;
        p.j = p.i + 1;
        p.k = p.j + 1;
    }
    if (p.i > R) return SearchPoint{R + 1, R + 2, R + 3};
    return p;
}

// The candidates (i, j, k', l) for k' >= k of one pair: sum of L - k' over
// k' = k..L - 1.
WideCount candidatesFrom(std::int32_t L, std::int32_t k) { return choose2(L - k + 1); }

// True when symmetry or type rules out every candidate of the pair (i, j):
// its second member is a copy of an earlier one.
bool pairRuledOut(const LayerView& view, std::int32_t i, std::int32_t j) {
    return repeatsEarlierType(view, j, i) || mapsToEarlierPosition(view.firstOrbitMin[i].data(), j);
}

}  // namespace

namespace {

SearchPoint endOf(LayerPosition R) { return SearchPoint{R + 1, R + 2, R + 3}; }

bool isPointOf(LayerPosition L, LayerPosition R, SearchPoint p) {
    if (p.i == 0 && p.j == 0 && p.k == 0) return L >= 4;
    if (p.i == R + 1 && p.j == R + 2 && p.k == R + 3) return true;
    return 1 <= p.i && p.i <= R && p.i < p.j && p.j <= L - 2 && p.j < p.k && p.k <= L - 1;
}

WideCount candidatesBeforeIn(LayerPosition layerCount, LayerPosition R, SearchPoint p) {
    if (!isPointOf(layerCount, R, p)) return -1;
    if (p.i == 0) return 0;
    const WideCount L = layerCount;
    // Sums of binomial coefficients over a range of their upper index,
    // telescoped: the sum of C(m, r) for m = a..b is C(b + 1, r + 1) - C(a, r + 1).
    const WideCount firsts = choose4(L) - choose4(L - p.i + 1);         // C(L - i', 3), i' < i
    const WideCount seconds = choose3(L - p.i) - choose3(L - p.j + 1);  // C(L - j', 2), i < j' < j
    const WideCount thirds = choose2(L - p.j) - choose2(L - p.k + 1);   // L - k', j < k' < k
    return firsts + seconds + thirds;
}

// The greatest x in [lo, hi] for which holds(x), where holds(lo) is known
// and holds is true up to some point and false after it (lo itself when
// hi < lo): a binary search, so that the scheduler's cutting of a layer of a
// million positions into units costs some dozen evaluations of
// candidatesBeforeIn instead of a walk along the positions.
template <typename Holds>
std::int32_t lastHolding(std::int32_t lo, std::int32_t hi, Holds holds) {
    while (lo < hi) {
        const std::int32_t mid = lo + (hi - lo + 1) / 2;
        if (holds(mid)) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo;
}

// The last point, from the first point of i0 on, with at most target
// candidates before it (the first point of i0 has at most that many), found
// position by position: the last first point of an i, then of a pair
// (i, j), then the k. candidatesBefore grows along the candidate order, so
// each of the three is the end of a run of positions that qualify.
SearchPoint lastPointUpTo(LayerPosition L, LayerPosition R, std::int32_t i0, WideCount target) {
    SearchPoint q{i0, i0 + 1, i0 + 2};
    // (x, x + 1, x + 2) is a point for x <= R and x <= L - 3.
    q.i = lastHolding(q.i, std::min(R, L - 3), [&](std::int32_t x) {
        return candidatesBeforeIn(L, R, SearchPoint{x, x + 1, x + 2}) <= target;
    });
    q.j = lastHolding(q.i + 1, L - 2, [&](std::int32_t x) {
        return candidatesBeforeIn(L, R, SearchPoint{q.i, x, x + 1}) <= target;
    });
    q.k = lastHolding(q.j + 1, L - 1, [&](std::int32_t x) {
        return candidatesBeforeIn(L, R, SearchPoint{q.i, q.j, x}) <= target;
    });
    return q;
}

// pointAfter for a layer of L partitions with R representatives.
SearchPoint pointAfterIn(LayerPosition L, LayerPosition R, SearchPoint p, WideCount candidates) {
    if (p.i == 0) p = SearchPoint{1, 2, 3};
    const SearchPoint end = endOf(R);
    if (candidates <= 0 || p.i > R) return p;
    const WideCount target = candidatesBeforeIn(L, R, p) + candidates;
    if (target >= candidatesBeforeIn(L, R, end)) return end;
    const SearchPoint q = lastPointUpTo(L, R, p.i, target);
    if (candidatesBeforeIn(L, R, q) == target) return q;
    return firstPointFrom(L, R, SearchPoint{q.i, q.j, q.k + 1});
}

}  // namespace

SearchPoint searchEnd(const EngineLayer& layer) { return endOf(layer.R); }

bool candidateAt(const EngineLayer& layer, WideCount index, std::int32_t position[4]) {
    const LayerPosition L = layer.L;
    const LayerPosition R = layer.R;
    if (L < 4 || index < 0 || index >= candidatesBeforeIn(L, R, endOf(R))) return false;
    const SearchPoint q = lastPointUpTo(L, R, 1, index);
    position[0] = q.i;
    position[1] = q.j;
    position[2] = q.k;
    position[3] = q.k + 1 + static_cast<std::int32_t>(index - candidatesBeforeIn(L, R, q));
    return true;
}

bool isSearchPoint(const EngineLayer& layer, SearchPoint p) { return isPointOf(layer.L, layer.R, p); }

WideCount candidatesBefore(const EngineLayer& layer, SearchPoint p) { return candidatesBeforeIn(layer.L, layer.R, p); }

SearchPoint pointAfter(const EngineLayer& layer, SearchPoint p, WideCount candidates) {
    return pointAfterIn(layer.L, layer.R, p, candidates);
}

TaskSource startTasks(const LayerView& view, SearchPoint start, std::int64_t chunk, SearchPoint end) {
    if (start.i == 0) start = SearchPoint{1, 2, 3};
    if (end.i == 0) end = SearchPoint{view.R + 1, view.R + 2, view.R + 3};
    return TaskSource{firstPointFrom(view.L, view.R, start), chunk, end, kMaxThirds};
}

bool nextTask(TaskSource& source, const LayerView& view, Task& task) {
    const std::int32_t L = view.L;
    const std::int32_t R = view.R;
    SearchPoint& p = source.at;
    const SearchPoint end = source.end;
    bool counting = false;
    while (pointBefore(p, end)) {
        // The pair that holds the end is decided only up to its k.
        const bool endsHere = p.i == end.i && p.j == end.j;
        const std::int32_t kLimit = endsHere ? end.k - 1 : L - 1;
        if (pairRuledOut(view, p.i, p.j)) {
            if (!counting) task = Task{p, 0, true, 0, p};
            counting = true;
            if (endsHere) {
                task.candidates += candidatesFrom(L, p.k) - candidatesFrom(L, end.k);
                p = end;
                break;
            }
            task.candidates += candidatesFrom(L, p.k);
            p = firstPointFrom(L, R, SearchPoint{p.i, p.j + 1, p.j + 2});
            continue;
        }
        if (counting) break;  // the run of count-only pairs ends here
        task = Task{p, p.k, false, 0, p};
        while (task.kTo <= kLimit && task.candidates < source.chunk && task.kTo - p.k < source.maxThirds) {
            task.candidates += L - task.kTo;
            ++task.kTo;
        }
        --task.kTo;
        p = firstPointFrom(L, R, SearchPoint{p.i, p.j, task.kTo + 1});
        task.end = p;
        return true;
    }
    if (counting) task.end = p;
    return counting;
}

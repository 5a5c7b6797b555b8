// The cutting of a layer's candidates into tasks, handed out in candidate
// order.
//
// A task is a run of candidates (i, j, k, *) for k = kFrom..kTo of one pair
// (i, j), or, when count-only, every candidate of consecutive pairs (i, j)
// that symmetry or type rules out as a whole, which are only counted. Every
// task starts and ends at a point of the candidate order (SearchPoint), so a
// search can stop after any task and resume from where it ended, and a
// source started at a point hands out exactly the tasks that cover the rest.
#pragma once

#include <cstdint>

#include "search_point.h"
#include "layer_view.h"

struct Task {
    SearchPoint from;          // its first candidate is (i, j, kFrom, kFrom + 1)
    std::int32_t kTo;          // the last k of a run; unused when count-only
    bool countOnly;
    WideCount candidates;      // a count-only task can cover many pairs: up to C(L, 3), past 64 bits
    SearchPoint end;           // the point after its last candidate
};

// Where the hand-out stands.
struct TaskSource {
    SearchPoint at;            // the first point not handed out; the end when all are
    std::int64_t chunk;        // candidates per task of a run, about
    SearchPoint end;           // no task reaches past it
    std::int32_t maxThirds;    // third members per task of a run, at most
};

// A source that hands out the tasks from start on, of about chunk candidates
// each (a caller may change chunk between tasks) and at most kMaxThirds
// third members, up to end. start and end are points of the layer (isSearchPoint),
// end not before start; {0, 0, 0} as end is the end of the layer.
inline constexpr std::int32_t kMaxThirds = 64;
TaskSource startTasks(const LayerView& view, SearchPoint start, std::int64_t chunk, SearchPoint end);

// The next task in candidate order into task, or false when every candidate
// before the source's end has been handed out. Each (i, j) that symmetry or
// type rules out becomes part of a count-only task (consecutive ones merged),
// every other one is cut into runs of k of about chunk candidates; no task
// reaches past the source's end. Not thread-safe: the engine calls it under
// its lock.
bool nextTask(TaskSource& source, const LayerView& view, Task& task);

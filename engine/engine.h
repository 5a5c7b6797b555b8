// The fast search engine of question (b): decides the candidates of a layer
// in the order of the plain search and reports exactly what the plain search
// would: how many candidates were rejected before the first generating one,
// and which one that is.
//
// The work is cut into tasks: runs of candidates (i, j, k, *) for a range of
// k. Worker threads take tasks in order; the calling thread commits their
// results in task order, so rejects are counted (and progress shown) in the
// candidate order and the first generating candidate in that order is the one
// reported, whatever the number of threads.
//
// A search can start at any point of the candidate order (see SearchPoint):
// the candidates before it count as rejected, so a search resumed at the last
// point a stopped one committed ends with the same record as one run whole.
//
// Layout of the engine: layerview.h (the layer as the workers read it),
// decision.h (the decision of one task, with its shortcuts), tasks.h (the
// cutting of the candidates into tasks) and engine.cpp (the scheduler).
#pragma once

#include <atomic>
#include <cstdint>

struct CountTally;
struct CountedOrbit;
struct EngineLattice;
struct EngineLayer;
struct PreparedView;

// A place in the candidate order: the candidates (i, j, k, l) before (i, j, k, k + 1) in
// lexicographic order of layer positions.
//
// In a layer of L partitions with R representatives the points a search can
// start from are {1, 2, 3} (the beginning; {0, 0, 0} says the same), every
// (i, j, k) with 1 <= i <= R, i < j <= L - 2, j < k <= L - 1, and the end
// {R + 1, R + 2, R + 3}, after the last candidate. The engine reports only
// points of this form.
struct SearchPoint { std::int32_t i, j, k; };

// Receives, on the thread that called runSearchEngine, each committed run of
// rejected candidates, in candidate order, with the point up to which every
// candidate is now decided (the start of the next uncommitted task). Between
// commits it is called with 0 rejects and the same point about every tenth of
// a second, so that a caller can show progress and a clock while one long
// task runs. A search that starts after the beginning first reports the
// candidates before its start, with the start as the point. When the task that
// found the generating set (i, j, k, l) is committed, its rejects come with
// the point (i, j, k), at which a resumed search finds the same set. So the
// rejects reported add up to the outcome's rejected, and until a set is found
// they are candidatesBefore the point. context is the request's.
using CommitCallback = void (*)(void* context, std::int64_t rejects, SearchPoint next);

// Receives, on the thread that called runSearchEngine, each orbit a counting
// run commits, in candidate order, before the commit that covers it is
// reported to onCommit. context is the request's.
using OrbitCallback = void (*)(void* context, const CountedOrbit& orbit);

struct SearchRequest {
    std::int32_t h;                  // the height of the layer searched
    int threads;                     // worker threads; 0: one per hardware thread
    const std::atomic<bool>* stop;   // when set, the search ends early; may be nullptr
    CommitCallback onCommit;         // may be nullptr
    void* context;                   // handed to onCommit
    SearchPoint start;               // where the search begins; candidates before it count as rejected
    // The lattice and the layer to search, built by the caller for any n up
    // to 11 (enginelattice.h); the search is refused (badStart) without them.
    const EngineLattice* lattice = nullptr;
    const EngineLayer* layer = nullptr;
    // The search decides only the candidates before it; {0, 0, 0}: the end
    // of the layer.
    SearchPoint end{0, 0, 0};
    // A view of the layer that the caller keeps from one search of it to the
    // next (layerview.h), or nullptr.
    PreparedView* prepared = nullptr;
    // Counting mode (counting.h) when not nullptr: the search goes on past
    // every generating set, to the end (or the stop), and adds each orbit of
    // generating sets to this tally as its task is committed. The rejects
    // reported to onCommit and the outcome's rejected then count every
    // candidate decided, generating or not; the verdict is none when every
    // candidate up to the end was decided. One process only.
    CountTally* count = nullptr;
    OrbitCallback onOrbit = nullptr;  // with count, may be nullptr
};

enum class SearchVerdict {
    found,     // a generating set: the first in candidate order from the start
    none,      // every candidate from the start up to the end rejected
    stopped,   // the stop flag ended the search; rejected counts the candidates decided in order
    badStart,  // no lattice or layer, the start or the end is not a point of the layer, or the end
               // comes before the start; nothing was searched
};

struct SearchOutcome {
    SearchVerdict verdict;
    std::int32_t position[4];  // layer positions i < j < k < l of the generating set, when found
    std::int64_t rejected;     // candidates rejected in order before the verdict (or the stop)
    std::int64_t closures;     // of those and the found one: candidates that needed a closure of their own
    SearchPoint next;          // the last point reported to onCommit: where a stopped search resumes
};

// Searches request.layer of request.lattice from request.start up to, not including, request.end. A search cut at an
// end counts as rejected only the candidates before it, so that consecutive
// ranges searched one after the other add up to the whole search: outcome
// none with rejected equal to candidatesBefore(end), and next the end.
// Returns after the verdict or the stop, with every worker thread joined.
// Allocates its storage once per run, sized for n.
SearchOutcome runSearchEngine(const SearchRequest& request);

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

// The fast search engine of question (b): decides the candidates of a layer
// in the order of the plain search and reports exactly what the plain search
// would: how many candidates were rejected before the first generating one,
// and which one that is.
//
// The work is cut into units, consecutive ranges of the candidate order, by
// the same scheduler that serves processes (unit_scheduler.h); the worker
// threads share each unit's tasks, runs of candidates (i, j, k, *) for a
// range of k, taking them in order (thread_transport.h). The calling thread
// commits the units in candidate order, so rejects are counted (and progress
// shown) in the candidate order and the first generating candidate in that
// order is the one reported, whatever the number of threads.
//
// A search can start at any point of the candidate order (see SearchPoint):
// the candidates before it count as rejected, so a search resumed at the last
// point a stopped one committed ends with the same record as one run whole.
//
// Layout of the engine: search_point.h (points of the candidate order),
// layer_view.h (the layer as the workers read it),
// decision.h (the decision of one task, with its shortcuts), tasks.h (the
// cutting of the candidates into tasks), unit_scheduler.h (units, their
// sizes, the commits in order, the cancels), thread_transport.h (the
// threads that decide units) and engine.cpp (the entry).
#pragma once

#include <atomic>
#include <cstdint>

#include "decided_by.h"
#include "search_point.h"

struct CountTally;
struct CountedOrbit;
struct EngineLattice;
struct PreparedView;
struct KeptWorkers;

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
// they are candidatesBefore the point. by splits the rejects by the rule that
// rejected each (decided_by.h); the candidates before a start count as the
// request's before says. context is the request's.
using CommitCallback = void (*)(void* context, WideCount rejects, SearchPoint next, const DecidedBy& by);

// Receives, on the thread that called runSearchEngine, each orbit a counting
// run commits, in candidate order, before the commit that covers it is
// reported to onCommit. context is the request's.
using OrbitCallback = void (*)(void* context, const CountedOrbit& orbit);

// A rule that rejects more candidates, for tests only: handed the ranks of a
// candidate that passed every shortcut, it rejects it without a closure when
// it returns true. Tests give the search a wrong shortcut with it, to show
// that the audit of a search, which decides a sample of the rejected
// candidates again, catches one. context is the request's extraRuleContext.
using ExtraRule = bool (*)(const void* context, const std::int32_t ranks[4]);

struct SearchRequest {
    std::int32_t h;                  // the height of the layer searched
    int threads;                     // worker threads; 0: one per hardware thread
    const std::atomic<bool>* stop;   // when set, the search ends early; may be nullptr
    CommitCallback onCommit;         // may be nullptr
    void* context;                   // handed to onCommit
    SearchPoint start;               // where the search begins; candidates before it count as rejected
    // The lattice and the layer to search, built by the caller for any n up
    // to 13 (engine_lattice.h); the search is refused (badStart) without them.
    const EngineLattice* lattice = nullptr;
    const EngineLayer* layer = nullptr;
    // The search decides only the candidates before it; {0, 0, 0}: the end
    // of the layer.
    SearchPoint end{0, 0, 0};
    // A view of the layer that the caller keeps from one search of it to the
    // next (layer_view.h), or nullptr.
    PreparedView* prepared = nullptr;
    // The workers' scratch that the caller keeps from one search of the
    // layer to the next (decision.h), or nullptr.
    KeptWorkers* keptWorkers = nullptr;
    // How the candidates before the start were decided, as a checkpoint of
    // the earlier runs kept it; nullptr, or counts that do not add up to
    // the candidates before the start: all of them as ruleEarlierRun.
    const DecidedBy* before = nullptr;
    // Counting mode (counting.h) when not nullptr: the search goes on past
    // every generating set, to the end (or the stop), and adds each orbit of
    // generating sets to this tally as its task is committed. The rejects
    // reported to onCommit and the outcome's rejected then count every
    // candidate decided, generating or not, and the split by rule every
    // candidate decided but the orbits counted; the verdict is none when
    // every candidate up to the end was decided.
    CountTally* count = nullptr;
    OrbitCallback onOrbit = nullptr;  // with count, may be nullptr
    // Tests only: nullptr in every search that answers.
    ExtraRule extraRule = nullptr;
    const void* extraRuleContext = nullptr;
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
    WideCount rejected;        // candidates rejected in order before the verdict (or the stop)
    WideCount closures;        // of those and the found one: candidates that needed a closure of their own
    SearchPoint next;          // the last point reported to onCommit: where a stopped search resumes
    DecidedBy decidedBy;       // rejected, split by rule (the candidates before the start included)
};

// Searches request.layer of request.lattice from request.start up to, not including, request.end. A search cut at an
// end counts as rejected only the candidates before it, so that consecutive
// ranges searched one after the other add up to the whole search: outcome
// none with rejected equal to candidatesBefore(end), and next the end.
// Returns after the verdict or the stop, with every worker thread joined.
// Allocates its storage once per run, sized for n.
SearchOutcome runSearchEngine(const SearchRequest& request);

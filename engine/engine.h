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
#pragma once

#include <atomic>
#include <cstdint>

// Receives, on the thread that called runSearchEngine, each committed run of
// rejected candidates, in candidate order; between commits it is called with
// 0 rejects about every tenth of a second, so that a caller can show progress
// and a clock while one long task runs. context is the request's.
using CommitCallback = void (*)(void* context, std::int64_t rejects);

struct SearchRequest {
    std::int32_t h;                  // the layer of heightLayers to search; prepared by the caller
    int threads;                     // worker threads; 0: one per hardware thread
    const std::atomic<bool>* stop;   // when set, the search ends early; may be nullptr
    CommitCallback onCommit;         // may be nullptr
    void* context;                   // handed to onCommit
};

enum class SearchVerdict {
    found,    // a generating set: the first in candidate order
    none,     // every candidate rejected
    stopped,  // the stop flag ended the search; rejected counts the candidates decided in order
};

struct SearchOutcome {
    SearchVerdict verdict;
    std::int32_t position[4];  // layer positions i < j < k < l of the generating set, when found
    std::int64_t rejected;     // candidates rejected in order before the verdict (or the stop)
    std::int64_t closures;     // of those and the found one: candidates that needed a closure of their own
};

// Searches the prepared layer request.h. Returns after the verdict or the
// stop, with every worker thread joined.
SearchOutcome runSearchEngine(const SearchRequest& request);

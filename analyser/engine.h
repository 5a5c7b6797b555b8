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

#include <cstdint>

// Receives committed rejects, in candidate order.
using RejectSink = void (*)(std::int64_t rejects);

struct EngineResult {
    bool found;
    std::int32_t position[4];  // layer positions i < j < k < l of the generating set
};

// Searches prepared layer h of heightLayers with the given number of worker
// threads (0: one per hardware thread). Calls sink with every committed run
// of rejected candidates before returning.
EngineResult runSearchEngine(std::int32_t h, int threads, RejectSink sink);

// Statistics of the last run, for the benchmark.
struct EngineStatistics {
    std::int64_t candidates;   // candidates decided (committed)
    std::int64_t closures;     // candidates that needed a closure of their own
};
EngineStatistics lastEngineStatistics();

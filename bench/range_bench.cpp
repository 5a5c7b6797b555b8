// Times the search of one fixed range of the candidate order of one layer
// of Eq(n), n = 4 to 13, on the list that quartex-batch builds in memory:
// the same work whatever the threads, so that the times of several thread
// counts give the speed-up of the engine itself. (A bounded run from the
// start measures how far the threads come in a given time, and the cost of
// a candidate changes along the order by orders of magnitude: more threads
// reach other stretches, so such rates do not compare.)
//
//   range_bench N H THREADS FIRST COUNT
// FIRST, COUNT: candidate numbers (decimal, up to 128 bits); the range runs
// from the first point at or after candidate FIRST to the first point at or
// after FIRST + COUNT (pointAfter). THREADS: 0 for one per hardware thread.
// Prints one line:
//   n h threads first last verdict decided prepare-seconds search-seconds rate closures
// where first and last are the range's candidate numbers, decided the
// candidates decided in order (up to a set found inside the range), rate
// decided per second of the search and closures the candidates that needed
// a closure of their own (more on more threads where a pair's tasks are
// shared: each thread remembers only the sublattices it closed); the
// layer's preparation (on the same threads) is timed apart.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine.h"
#include "engine_lattice.h"
#include "layer_view.h"
#include "memory_list.h"
#include "wide_count.h"

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: range_bench N H THREADS FIRST COUNT\n");
        return 2;
    }
    const int n = std::atoi(argv[1]);
    const int h = std::atoi(argv[2]);
    const int threads = std::atoi(argv[3]);
    WideCount first = 0;
    WideCount count = 0;
    if (n < kMinN || n > kEngineMaxN || h < 1 || h > n - 2 || threads < 0 || !parseCount(argv[4], first) ||
        !parseCount(argv[5], count) || first < 0 || count < 0) {
        std::fprintf(stderr, "range_bench: bad arguments\n");
        return 2;
    }
    const auto list = std::make_unique<BatchList>();
    std::string fault;
    if (!buildBatchList(n, *list, fault)) {
        std::fprintf(stderr, "range_bench: %s\n", fault.c_str());
        return 2;
    }
    EngineLayer layer;
    orderLayer(list->lattice, h, layer);
    const SearchPoint start = pointAfter(layer, SearchPoint{1, 2, 3}, first);
    const SearchPoint end = pointAfter(layer, start, count);

    using Clock = std::chrono::steady_clock;
    const auto prepareStart = Clock::now();
    PreparedView prepared;
    LayerView own;
    viewForSearch(&prepared, list->lattice, h, layer, own, nullptr, threads > 0 ? threads : 1);
    const double prepareSeconds = std::chrono::duration<double>(Clock::now() - prepareStart).count();

    SearchRequest request{h, threads, nullptr, nullptr, nullptr, start};
    request.lattice = &list->lattice;
    request.layer = &layer;
    request.end = end;
    request.prepared = &prepared;
    const auto searchStart = Clock::now();
    const SearchOutcome r = runSearchEngine(request);
    const double seconds = std::chrono::duration<double>(Clock::now() - searchStart).count();

    const bool found = r.verdict == SearchVerdict::found;
    const WideCount from = candidatesBefore(layer, start);
    const WideCount decided = r.rejected - from + (found ? 1 : 0);
    std::printf("%d\t%d\t%d\t%s\t%s\t%s\t%s\t%.3f\t%.3f\t%.4g\t%s\n", n, h, threads, formatCount(from).c_str(),
                formatCount(candidatesBefore(layer, end)).c_str(),
                found ? "YES" : r.verdict == SearchVerdict::none ? "NO" : "STOPPED", formatCount(decided).c_str(),
                prepareSeconds, seconds, static_cast<double>(decided) / seconds, formatCount(r.closures).c_str());
    return 0;
}

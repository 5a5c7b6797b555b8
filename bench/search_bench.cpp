// Times question (b) on one layer: the fast engine with a given number of
// threads, or the plain closure by passes, and prints the figures.
//
//   search_bench LISTDIR N H MODE [THREADS]
// MODE: fast | passes (closure by passes on words) | table (closure by passes
// through the operation table, filled first and not timed). Prints one line:
//   n h verdict trial seconds candidates/s closures share-without-closure
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine.h"
#include "layers.h"
#include "dialogue_list.h"
#include "list_engine.h"
#include "search.h"
#include "table.h"

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: search_bench LISTDIR N H fast|passes|table [THREADS]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int n = std::atoi(argv[2]);
    const int h = std::atoi(argv[3]);
    const std::string mode = argv[4];
    const int threads = argc > 5 ? std::atoi(argv[5]) : 0;
    std::FILE* file = std::fopen((dir + "/" + std::to_string(n) + ".txt").c_str(), "rb");
    if (file == nullptr) return 2;
    // The program parts print their progress; the figures go to standard error.
    std::freopen("/dev/null", "w", stdout);
    if (loadPartitionList(partitionList, file) != ListLoadOutcome::ok) {
        std::fprintf(stderr, "search_bench: %s.txt is no partition list\n", argv[2]);
        return 2;
    }
    if (!buildHeightLayers()) return 2;
    prepareLayer(h);
    const std::int64_t total = candidateCount(h);
    if (mode == "table") fillOperationTable();
    const auto start = std::chrono::steady_clock::now();
    static ListEngine engine;  // the plain search takes it too, unused
    bool found = false;
    std::int64_t trial = 0;
    std::int64_t closures = -1;
    std::int64_t decided = 0;
    if (mode == "fast") {
        buildListEngine(engine);
        layerOfHeightLayer(heightLayers[h], engine.layer);
        SearchRequest request{h, threads, nullptr, nullptr, nullptr, SearchPoint{0, 0, 0}};
        request.lattice = &engine.lattice;
        request.layer = &engine.layer;
        const SearchOutcome r = runSearchEngine(request);
        found = r.verdict == SearchVerdict::found;
        trial = r.rejected + 1;
        closures = r.closures;
        decided = r.rejected + (found ? 1 : 0);
    } else {
        candidateTotal = total;
        searchHorizontalGeneratingSet(h, mode == "table" ? closeSetByTable : closeSet, engine);
        found = trialCount < total;
        trial = trialCount + 1;
        decided = found ? trial : total;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "n=%d h=%d %s trial=%lld seconds=%.3f candidates/s=%.3g closures=%lld without-closure=%.4f%%\n",
                 n, h, found ? "YES" : "NO", found ? static_cast<long long>(trial) : 0LL, seconds,
                 static_cast<double>(decided) / seconds, static_cast<long long>(closures),
                 closures >= 0 ? 100.0 * static_cast<double>(decided - closures) / static_cast<double>(decided) : 0.0);
    return 0;
}

// Times question (b) on one layer of Eq(n), n = 4 to 12, on the list that
// quartex-batch builds in memory, and prints the figures; with a time limit
// the search is stopped there and the figures say how far it got.
//
//   wide_bench N H [THREADS] [SECONDS]
// THREADS: 0 (the default) for one per hardware thread. SECONDS: stop after
// that long (0, the default: no limit). Prints one line:
//   n h verdict trial seconds candidates/s closures without-closure
//   decided-share projection set
// where a stopped search has verdict STOPPED, decided-share is the share of
// the candidates decided in order and projection the seconds the whole
// layer takes at that rate.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine.h"
#include "engine_lattice.h"
#include "memory_list.h"
#include "partition_text.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: wide_bench N H [THREADS] [SECONDS]\n");
        return 2;
    }
    const int n = std::atoi(argv[1]);
    const int h = std::atoi(argv[2]);
    const int threads = argc > 3 ? std::atoi(argv[3]) : 0;
    const double limit = argc > 4 ? std::atof(argv[4]) : 0.0;
    if (n < kMinN || n > kEngineMaxN || h < 1 || h > n - 2) return 2;
    const auto list = std::make_unique<BatchList>();
    std::string fault;
    if (!buildBatchList(n, *list, fault)) {
        std::fprintf(stderr, "wide_bench: %s\n", fault.c_str());
        return 2;
    }
    EngineLayer layer;
    orderLayer(list->lattice, h, layer);
    const std::int64_t total = layerCandidates(layer.L, layer.R);

    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread timer([&] {
        if (limit <= 0) return;
        std::unique_lock<std::mutex> lock(mutex);
        if (!finished.wait_for(lock, std::chrono::duration<double>(limit), [&] { return done; })) stop.store(true);
    });
    const auto start = std::chrono::steady_clock::now();
    SearchRequest request{h, threads, &stop, nullptr, nullptr, SearchPoint{0, 0, 0}};
    request.lattice = &list->lattice;
    request.layer = &layer;
    const SearchOutcome r = runSearchEngine(request);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    finished.notify_all();
    timer.join();

    const bool found = r.verdict == SearchVerdict::found;
    const char* verdict = found ? "YES" : r.verdict == SearchVerdict::none ? "NO" : "STOPPED";
    const std::int64_t decided = r.rejected + (found ? 1 : 0);
    const double rate = static_cast<double>(decided) / seconds;
    std::string set;
    if (found) {
        for (int q = 0; q < 4; ++q) {
            if (q > 0) set += " ; ";
            set += formatPartition(list->words[static_cast<std::size_t>(layer.ranks[static_cast<std::size_t>(r.position[q])])]);
        }
    }
    std::printf(
        "n=%d h=%d %s trial=%lld seconds=%.3f candidates/s=%.3g closures=%lld without-closure=%.4f%% "
        "decided=%.4f%% of %lld projection=%.0fs set=%s\n",
        n, h, verdict, found ? static_cast<long long>(r.rejected + 1) : 0LL, seconds, rate,
        static_cast<long long>(r.closures),
        decided > 0 ? 100.0 * static_cast<double>(decided - r.closures) / static_cast<double>(decided) : 0.0,
        100.0 * static_cast<double>(decided) / static_cast<double>(total), static_cast<long long>(total),
        rate > 0 ? static_cast<double>(total) / rate : 0.0, found ? set.c_str() : "-");
    return 0;
}

// The count command: every generating 4-set of a height layer counted, as
// sets and as orbits under the permutations of {1,...,n}, by the engine's
// counting mode (counting.h), with the first set checked independently.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "commands.h"
#include "counting.h"
#include "distributed.h"
#include "engine.h"
#include "enginelattice.h"
#include "interrupt.h"
#include "layerview.h"
#include "memory_list.h"
#include "partition_text.h"
#include "progress.h"
#include "status.h"
#include "verify.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What the callbacks of one count look after.
struct CountRun {
    Progress progress;
    const BatchList* list;
    const EngineLayer* layer;
    std::FILE* orbitFile;   // --list-orbits, or nullptr
    bool orbitFileFailed;
};

void onCountCommit(void* context, std::int64_t decided, SearchPoint) {
    advanceProgress(static_cast<CountRun*>(context)->progress, decided);
}

// One line of --list-orbits: the representative in the syntax of generates
// --sets.
void onCountedOrbit(void* context, const CountedOrbit& orbit) {
    CountRun& run = *static_cast<CountRun*>(context);
    if (run.orbitFile == nullptr || run.orbitFileFailed) return;
    std::string line;
    for (int q = 0; q < 4; ++q) {
        if (q > 0) line += " ; ";
        const Rank r = run.layer->ranks[static_cast<std::size_t>(orbit.position[q])];
        line += formatPartition(run.list->words[static_cast<std::size_t>(r)]);
    }
    line += '\n';
    if (std::fputs(line.c_str(), run.orbitFile) == EOF) run.orbitFileFailed = true;
}

// The type of the partition of rank r: its block sizes, descending, joined by "+".
std::string typeName(const EngineLattice& lattice, Rank r) {
    std::int32_t sizes[kEngineMaxN + 1] = {};
    blockSizesOf(lattice, r, sizes);
    std::string name;
    for (std::int32_t s = lattice.n; s >= 1; --s) {
        for (std::int32_t q = 0; q < sizes[s]; ++q) {
            if (!name.empty()) name += "+";
            name += std::to_string(s);
        }
    }
    return name;
}

// The count of one height and its record. headerWritten as in search.
int countOneHeight(const CountOptions& options, const BatchList& list, std::int32_t h, std::FILE* orbitFile,
                   bool& headerWritten) {
    EngineLayer layer;
    orderLayer(list.lattice, h, layer);
    CountRecord record{};
    record.n = options.n;
    record.h = h;
    record.candidates = layerCandidates(layer.L, layer.R);
    record.threads = options.threads;

    CountRun run{};
    run.list = &list;
    run.layer = &layer;
    run.orbitFile = orbitFile;
    if (orbitFile != nullptr) std::fprintf(orbitFile, "# n = %d h = %d\n", options.n, h);
    CountTally tally;
    startProgress(run.progress, progressStyleFor(options.quiet), options.n, h, record.candidates, 0);
    const auto start = std::chrono::steady_clock::now();
    SearchRequest request{h, options.threads, &stopRequested, onCountCommit, &run, SearchPoint{1, 2, 3},
                          &list.lattice, &layer};
    request.count = &tally;
    request.onOrbit = onCountedOrbit;
    const SearchOutcome outcome = runSearchEngine(request);
    record.seconds = secondsSince(start);
    finishProgress(run.progress);
    if (outcome.verdict == SearchVerdict::badStart) {
        std::fputs("quartex-batch: internal error: the count refused its start\n", stderr);
        return kInternalErrorStatus;
    }
    if (run.orbitFileFailed || (orbitFile != nullptr && std::fflush(orbitFile) == EOF)) {
        std::fprintf(stderr, "quartex-batch: --list-orbits %s cannot be written\n", options.listOrbits.c_str());
        return kOutputFailureStatus;
    }
    const bool stopped = outcome.verdict == SearchVerdict::stopped;
    record.status = stopped ? "INTERRUPTED" : "COMPLETE";
    record.decided = outcome.rejected;
    record.sets = tally.sets;
    record.orbits = tally.orbits;
    const std::int64_t nFactorial = factorial(options.n);
    for (int k = kStabiliserOrders - 1; k >= 1; --k) {
        if (tally.byStabiliser[k] > 0) record.orbitSizes.emplace_back(nFactorial / k, tally.byStabiliser[k]);
    }
    for (const auto& [reps, orbits] : tally.byType) {
        std::array<std::string, 4> names;
        for (std::size_t q = 0; q < 4; ++q) names[q] = typeName(list.lattice, layer.ranks[static_cast<std::size_t>(reps[q])]);
        record.byType.emplace_back(names, orbits);
    }
    std::stable_sort(record.byType.begin(), record.byType.end(),
                     [](const auto& x, const auto& y) { return x.second > y.second; });
    if (tally.hasFirst) {
        record.members = 4;
        WideWord first[4];
        for (int q = 0; q < 4; ++q) {
            record.firstRanks[q] = layer.ranks[static_cast<std::size_t>(tally.first[q])];
            first[q] = list.words[static_cast<std::size_t>(record.firstRanks[q])];
            record.first[q] = formatPartition(first[q]);
        }
        // The first set is the search's answer: closed again independently.
        if (checkGeneration(first, 4, options.n, nullptr) != CheckOutcome::generates) {
            std::fprintf(stderr,
                         "quartex-batch: internal error: the first set counted for n = %d h = %d does not generate "
                         "Eq(%d) when closed independently; no answer is given\n",
                         options.n, h, options.n);
            return kInternalErrorStatus;
        }
    }
    if (options.format == RecordFormat::tsv && !headerWritten) writeRecordLine(countHeader());
    headerWritten = true;
    writeRecordLine(formatRecord(record, options.format));
    if (stopped) {
        std::fprintf(stderr, "quartex-batch: interrupted at n = %d h = %d after %lld of %lld candidates; the counts "
                             "cover the candidates decided\n",
                     options.n, h, static_cast<long long>(outcome.rejected), static_cast<long long>(record.candidates));
        return interruptedStatus();
    }
    return kAnsweredStatus;
}

}  // namespace

int runCountCommand(const CountOptions& options) {
    if (processCount() > 1) {
        std::fputs("quartex-batch: count runs in one process; start it without mpirun\n", stderr);
        return kUsageStatus;
    }
    std::FILE* orbitFile = nullptr;
    if (!options.listOrbits.empty()) {
        orbitFile = std::fopen(options.listOrbits.c_str(), "w");
        if (orbitFile == nullptr) {
            std::fprintf(stderr, "quartex-batch: --list-orbits: cannot write %s: %s\n", options.listOrbits.c_str(),
                         std::strerror(errno));
            return kUsageStatus;
        }
    }
    const auto list = std::make_unique<BatchList>();
    std::string fault;
    if (!buildBatchList(options.n, *list, fault)) {
        std::fprintf(stderr, "quartex-batch: internal error: the list of {1,...,%d} built in memory fails its check: %s\n",
                     options.n, fault.c_str());
        return kInternalErrorStatus;
    }
    bool headerWritten = false;
    int status = kAnsweredStatus;
    for (const std::int32_t h : options.heights) {
        status = countOneHeight(options, *list, h, orbitFile, headerWritten);
        if (status != kAnsweredStatus) break;
    }
    if (orbitFile != nullptr && std::fclose(orbitFile) != 0 && status == kAnsweredStatus) {
        std::fprintf(stderr, "quartex-batch: --list-orbits %s cannot be written\n", options.listOrbits.c_str());
        status = kOutputFailureStatus;
    }
    return status;
}

// The count command: every generating 4-set of a height layer counted, as
// sets and as orbits under the permutations of {1,...,n}, by the engine's
// counting mode (counting.h), with the first set checked independently.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "commands.h"
#include "counting.h"
#include "distributed.h"
#include "engine.h"
#include "enginelattice.h"
#include "interrupt.h"
#include "layerview.h"
#include "memory_list.h"
#include "orbits.h"
#include "partition_text.h"
#include "progress.h"
#include "status.h"
#include "verify.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The audit of a count: a few counted orbits and a few candidates of the
// layer, re-decided by the independent closure of verify.h. The orbits are
// a reservoir sample of those committed, each of which must generate and be
// the least of its orbit (a walk that counted a copy shows there); the candidates are drawn before
// the count, and each must be counted exactly when it generates and is the
// least of its orbit, so that a shortcut that wrongly rejected a generating
// candidate (or a count that took a copy) shows.
struct CountAudit {
    static constexpr int kOrbits = 16;
    static constexpr int kCandidates = 64;
    std::mt19937_64 random;
    std::int64_t orbitsSeen = 0;
    std::vector<std::array<LayerPosition, 4>> orbits;      // the reservoir
    std::vector<std::array<LayerPosition, 4>> candidates;  // drawn, ascending
    std::vector<bool> counted;                              // by candidate: met among the orbits
};

// What the callbacks of one count look after.
struct CountRun {
    Progress progress;
    const BatchList* list;
    const EngineLayer* layer;
    std::FILE* orbitFile;   // --list-orbits, or nullptr
    bool orbitFileFailed;
    CountAudit audit;
};

// Draws the audit's candidates: i among the representatives, j < k < l after it.
void drawCandidates(CountAudit& audit, const EngineLayer& layer) {
    for (int q = 0; q < CountAudit::kCandidates; ++q) {
        const LayerPosition i = 1 + static_cast<LayerPosition>(audit.random() % static_cast<std::uint64_t>(layer.R));
        if (layer.L - i < 3) continue;
        std::array<LayerPosition, 4> c{i, 0, 0, 0};
        while (c[1] == c[2] || c[2] == c[3] || c[1] == c[3]) {
            for (std::size_t m = 1; m < 4; ++m) {
                c[m] = i + 1 + static_cast<LayerPosition>(audit.random() % static_cast<std::uint64_t>(layer.L - i));
            }
        }
        std::sort(c.begin() + 1, c.end());
        audit.candidates.push_back(c);
    }
    std::sort(audit.candidates.begin(), audit.candidates.end());
    audit.candidates.erase(std::unique(audit.candidates.begin(), audit.candidates.end()), audit.candidates.end());
    audit.counted.assign(audit.candidates.size(), false);
}

// Feeds one committed orbit to the audit. Writes audit.
void auditOrbit(CountAudit& audit, const CountedOrbit& orbit) {
    const std::array<LayerPosition, 4> s{orbit.position[0], orbit.position[1], orbit.position[2], orbit.position[3]};
    const auto at = std::lower_bound(audit.candidates.begin(), audit.candidates.end(), s);
    if (at != audit.candidates.end() && *at == s) audit.counted[static_cast<std::size_t>(at - audit.candidates.begin())] = true;
    ++audit.orbitsSeen;
    if (audit.orbits.size() < CountAudit::kOrbits) {
        audit.orbits.push_back(s);
    } else {
        const std::uint64_t q = audit.random() % static_cast<std::uint64_t>(audit.orbitsSeen);
        if (q < CountAudit::kOrbits) audit.orbits[q] = s;
    }
}

// Re-decides the audit's sample: "" when it agrees with the count, else what
// disagrees. Only the candidates before next (the count's committed point)
// were decided.
std::string checkAudit(const CountAudit& audit, const BatchList& list, const EngineLayer& layer,
                       const LayerView& view, SearchPoint next) {
    const auto words = [&](const std::array<LayerPosition, 4>& s, WideWord* out) {
        for (std::size_t m = 0; m < 4; ++m) out[m] = list.words[static_cast<std::size_t>(layer.ranks[static_cast<std::size_t>(s[m])])];
    };
    const auto text = [](const std::array<LayerPosition, 4>& s) {
        return "(" + std::to_string(s[0]) + ", " + std::to_string(s[1]) + ", " + std::to_string(s[2]) + ", " +
               std::to_string(s[3]) + ")";
    };
    OrbitScratch scratch;
    prepareOrbitScratch(scratch, layer.L);
    for (const auto& s : audit.orbits) {
        WideWord set[4];
        words(s, set);
        if (!generatesByWords(set, 4, list.n)) return "the counted set at layer positions " + text(s) + " does not generate";
        if (!isLeastOfOrbit(view, scratch, s.data())) {
            return "the counted set at layer positions " + text(s) + " is not the least of its orbit";
        }
    }
    for (std::size_t q = 0; q < audit.candidates.size(); ++q) {
        const auto& s = audit.candidates[q];
        const bool decided = s[0] < next.i || (s[0] == next.i && (s[1] < next.j || (s[1] == next.j && s[2] < next.k)));
        if (!decided) continue;
        WideWord set[4];
        words(s, set);
        const bool expected = generatesByWords(set, 4, list.n) && isLeastOfOrbit(view, scratch, s.data());
        if (expected != audit.counted[q]) {
            return "the candidate at layer positions " + text(s) + (expected ? " generates and is the least of its orbit, but was not counted"
                                                                              : " was counted, but does not generate or is not the least of its orbit");
        }
    }
    return "";
}

void onCountCommit(void* context, std::int64_t decided, SearchPoint, const DecidedBy& by) {
    advanceProgress(static_cast<CountRun*>(context)->progress, decided, by);
}

// One line of --list-orbits: the representative in the syntax of generates
// --sets.
void onCountedOrbit(void* context, const CountedOrbit& orbit) {
    CountRun& run = *static_cast<CountRun*>(context);
    auditOrbit(run.audit, orbit);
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
    run.audit.random.seed(static_cast<std::uint64_t>(options.n) * 1000 + static_cast<std::uint64_t>(h));
    drawCandidates(run.audit, layer);
    // The view is prepared here and lent to the engine, for the audit's
    // least-image tests after the count.
    const auto prepared = std::make_unique<PreparedView>();
    CountTally tally;
    startProgress(run.progress, progressStyleFor(options.quiet), options.n, h, record.candidates, 0);
    const auto start = std::chrono::steady_clock::now();
    SearchRequest request{h, options.threads, &stopRequested, onCountCommit, &run, SearchPoint{1, 2, 3},
                          &list.lattice, &layer};
    request.count = &tally;
    request.onOrbit = onCountedOrbit;
    request.prepared = prepared.get();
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
    if (prepared->lattice == nullptr) prepareView(prepared->view, list.lattice, layer);
    const std::string disagreement = checkAudit(run.audit, list, layer, prepared->view, outcome.next);
    if (!disagreement.empty()) {
        std::fprintf(stderr, "quartex-batch: internal error: the count of n = %d h = %d fails its audit: %s; no answer "
                             "is given\n", options.n, h, disagreement.c_str());
        return kInternalErrorStatus;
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

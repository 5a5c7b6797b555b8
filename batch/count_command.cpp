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

#include "checkpoint.h"
#include "commands.h"
#include "count_audit.h"
#include "count_checkpoint.h"
#include "counting.h"
#include "distributed.h"
#include "engine.h"
#include "engine_lattice.h"
#include "interrupt.h"
#include "layer_view.h"
#include "memory_list.h"
#include "orbits.h"
#include "partition_text.h"
#include "progress.h"
#include "quoting.h"
#include "status.h"
#include "verify.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What the callbacks of one count look after.
struct CountRun {
    Progress progress;
    const CountOptions* options;
    const BatchList* list;
    const EngineLayer* layer;
    std::FILE* orbitFile;   // --list-orbits, or nullptr
    bool orbitFileFailed;
    CountAudit audit;
    // With --checkpoint: the state as far as committed (its tally is
    // copied from the engine's when it is written).
    const CountTally* tally;
    CountCheckpoint checkpoint;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastWritten;
    double earlierSeconds;  // count time of the runs before this one
    // The decided count of the checkpoint as the file holds it (-1: no
    // file), and whether the latest write succeeded, for the stop message.
    WideCount writtenDecided = -1;
    bool lastWriteHeld = false;
    // Said once the layer is prepared, at the first commit (nullptr: no line).
    const std::string* countingLine;
};

}  // namespace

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

// True when the candidate s lies in the row of a point before p.
static bool rowBefore(const std::array<LayerPosition, 4>& s, SearchPoint p) {
    return s[0] < p.i || (s[0] == p.i && (s[1] < p.j || (s[1] == p.j && s[2] < p.k)));
}

// Re-decides the audit's sample: "" when it agrees with the count, else what
// disagrees. Only the candidates from start (where this run resumed) up to
// next (the count's committed point) were decided by this run.
std::string checkAudit(const CountAudit& audit, const BatchList& list, const EngineLayer& layer,
                       const LayerView& view, SearchPoint start, SearchPoint next) {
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
        if (!isLeastOfOrbit(view, scratch, s.data(), 4)) {
            return "the counted set at layer positions " + text(s) + " is not the least of its orbit";
        }
    }
    for (std::size_t q = 0; q < audit.candidates.size(); ++q) {
        const auto& s = audit.candidates[q];
        if (!rowBefore(s, next) || rowBefore(s, start)) continue;
        WideWord set[4];
        words(s, set);
        const bool expected = generatesByWords(set, 4, list.n) && isLeastOfOrbit(view, scratch, s.data(), 4);
        if (expected != audit.counted[q]) {
            return "the candidate at layer positions " + text(s) + (expected ? " generates and is the least of its orbit, but was not counted"
                                                                              : " was counted, but does not generate or is not the least of its orbit");
        }
    }
    return "";
}

namespace {

// Writes the checkpoint of the run with the given count time of all runs;
// a failure is reported and the count goes on (the previous checkpoint
// stays whole). Notes in the run whether it held, and what the file holds.
void saveCountCheckpoint(CountRun& run, double seconds) {
    run.checkpoint.seconds = seconds;
    run.checkpoint.tally = *run.tally;
    std::string error;
    run.lastWriteHeld = writeCountCheckpointFile(run.options->checkpoint, run.checkpoint, error);
    if (!run.lastWriteHeld) {
        std::fprintf(stderr, "quartex-batch: warning: the checkpoint was not written: %s\n", error.c_str());
    } else {
        run.writtenDecided = run.checkpoint.decided;
    }
    run.lastWritten = std::chrono::steady_clock::now();
}

// The engine's commit callback: the progress line and, at its interval,
// the checkpoint. The orbits of a commit reach the tally before it, so the
// tally always holds the orbits before next.
void onCountCommit(void* context, WideCount decided, SearchPoint next, const DecidedBy& by) {
    CountRun& run = *static_cast<CountRun*>(context);
    if (run.countingLine != nullptr) {
        announcePhase(run.progress.style, *run.countingLine);
        run.countingLine = nullptr;
    }
    advanceProgress(run.progress, decided, by);
    run.checkpoint.decided += decided;
    run.checkpoint.point = next;
    if (!run.options->checkpoint.empty() && secondsSince(run.lastWritten) >= run.options->checkpointEvery) {
        saveCountCheckpoint(run, run.earlierSeconds + secondsSince(run.start));
    }
}

// One line of --list-orbits: the representative in the syntax of generates
// --sets, its partitions in the notation of the records.
void onCountedOrbit(void* context, const CountedOrbit& orbit) {
    CountRun& run = *static_cast<CountRun*>(context);
    auditOrbit(run.audit, orbit);
    if (run.orbitFile == nullptr || run.orbitFileFailed) return;
    std::string line;
    for (int q = 0; q < 4; ++q) {
        if (q > 0) line += " ; ";
        const Rank r = run.layer->ranks[static_cast<std::size_t>(orbit.position[q])];
        line += formatPartitionIn(run.list->words[static_cast<std::size_t>(r)], run.options->notation);
    }
    line += '\n';
    if (std::fputs(line.c_str(), run.orbitFile) == EOF) run.orbitFileFailed = true;
}

}  // namespace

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

namespace {

// The count of one height (resumed from the checkpoint when one is given
// and present), its record, and the checkpoint of the end. threads: those of
// the record (all workers' together under mpirun). headerWritten as in
// search.
int countOneHeight(const CountOptions& options, const BatchList& list, std::int32_t h, int threads,
                   std::FILE* orbitFile, bool& headerWritten) {
    EngineLayer layer;
    orderLayer(list.lattice, h, layer);
    CountRecord record{};
    record.n = options.n;
    record.h = h;
    record.candidates = layerCandidates(layer.L, layer.R);
    record.threads = threads;

    CountRun run{};
    run.options = &options;
    run.list = &list;
    run.layer = &layer;
    run.orbitFile = orbitFile;
    run.checkpoint = CountCheckpoint{options.n, h, layerChecksum(list, h, layer), SearchPoint{1, 2, 3}, 0, 0.0, {}};
    CountCheckpoint saved{};
    bool resumed = false;
    if (!options.checkpoint.empty()) {
        std::string reason;
        const CheckpointFile file = readCountCheckpointFile(options.checkpoint, saved, reason);
        if (file == CheckpointFile::read && !countCheckpointFits(saved, list, h, layer, reason)) {
            std::fprintf(stderr, "quartex-batch: checkpoint %s %s; it is left as it is\n",
                         shownInput(options.checkpoint).c_str(), reason.c_str());
            return kUsageStatus;
        }
        if (file == CheckpointFile::refused) {
            std::fprintf(stderr, "quartex-batch: checkpoint %s %s; it is left as it is\n",
                         shownInput(options.checkpoint).c_str(), reason.c_str());
            return kUsageStatus;
        }
        resumed = file == CheckpointFile::read;
        // The checkpoint's first set is closed again before the count goes
        // on: one that does not generate is a damaged file (status 2), not
        // an internal error hours later.
        if (resumed && saved.tally.hasFirst) {
            WideWord first[4];
            for (int q = 0; q < 4; ++q) {
                first[q] = list.words[static_cast<std::size_t>(layer.ranks[static_cast<std::size_t>(saved.tally.first[q])])];
            }
            if (checkGeneration(first, 4, options.n, nullptr) != CheckOutcome::generates) {
                std::fprintf(stderr,
                             "quartex-batch: checkpoint %s is damaged (its first set does not generate Eq(%d) when "
                             "closed independently); it is left as it is\n",
                             options.checkpoint.c_str(), options.n);
                return kUsageStatus;
            }
        }
        if (resumed) {
            run.writtenDecided = saved.decided;
            run.lastWriteHeld = true;  // the file holds the state the run starts from
            run.earlierSeconds = saved.seconds;
            if (!options.quiet) {
                std::fprintf(stderr, "quartex-batch: resuming n = %d h = %d from %s: %s of %s candidates decided\n",
                             options.n, h, shownInput(options.checkpoint).c_str(), formatCount(saved.decided).c_str(),
                             formatCount(record.candidates).c_str());
            }
        }
    }
    const SearchPoint start = resumed ? saved.point : SearchPoint{1, 2, 3};
    const SearchPoint end = searchEnd(layer);
    // A finished checkpoint gives its record again exactly, seconds
    // included, and is not rewritten.
    const bool finished = resumed && start.i == end.i && start.j == end.j && start.k == end.k;
    if (orbitFile != nullptr) {
        std::fprintf(orbitFile, "# n = %d h = %d\n", options.n, h);
        if (resumed) {
            std::fprintf(orbitFile, "# resumed from a checkpoint: the %s orbits counted before it are not listed here\n",
                         formatCount(saved.tally.orbits).c_str());
        }
    }
    run.audit.random.seed(static_cast<std::uint64_t>(options.n) * 1000 + static_cast<std::uint64_t>(h));
    drawCandidates(run.audit, layer);
    // The view is prepared here and lent to the engine, for the audit's
    // least-image tests after the count.
    const auto prepared = std::make_unique<PreparedView>();
    // The engine adds the orbits it counts to the tally of the earlier runs.
    CountTally tally = saved.tally;
    run.tally = &tally;
    startProgress(run.progress, progressStyleFor(options.quiet), options.n, h, record.candidates, 0);
    run.start = std::chrono::steady_clock::now();
    run.lastWritten = run.start;
    SearchOutcome outcome{SearchVerdict::none, {0, 0, 0, 0}, saved.decided, 0, start, DecidedBy{}};
    if (!finished) {
        SearchRequest request{h, options.threads, &stopRequested, onCountCommit, &run, start, &list.lattice, &layer};
        request.count = &tally;
        request.onOrbit = onCountedOrbit;
        request.prepared = prepared.get();
        const std::string phase = "n = " + std::to_string(options.n) + " h = " + std::to_string(h) + ": ";
        const std::string counting = phase + "counting";
        if (layer.L >= kLayerShownFrom) {
            announcePhase(run.progress.style, phase + "preparing the layer (" + std::to_string(layer.L) + " partitions)");
            run.countingLine = &counting;
        }
        outcome = runSearch(request);
        run.countingLine = nullptr;
    }
    record.seconds = finished ? saved.seconds : run.earlierSeconds + secondsSince(run.start);
    finishProgress(run.progress);
    if (outcome.verdict == SearchVerdict::badStart) {
        std::fputs("quartex-batch: internal error: the count refused its start\n", stderr);
        return kInternalErrorStatus;
    }
    if (run.orbitFileFailed || (orbitFile != nullptr && std::fflush(orbitFile) == EOF)) {
        std::fprintf(stderr, "quartex-batch: --list-orbits %s cannot be written\n", shownInput(options.listOrbits).c_str());
        return kOutputFailureStatus;
    }
    // A stop while the engine prepared the view leaves it unprepared and
    // nothing counted by this run, so nothing to audit (and no view of some
    // seconds to prepare after the stop).
    std::string disagreement;
    if (prepared->lattice != nullptr || outcome.verdict != SearchVerdict::stopped) {
        if (prepared->lattice == nullptr) prepareView(prepared->view, list.lattice, layer);
        disagreement = checkAudit(run.audit, list, layer, prepared->view, start, outcome.next);
    }
    if (!disagreement.empty()) {
        std::fprintf(stderr, "quartex-batch: internal error: the count of n = %d h = %d fails its audit: %s; no answer "
                             "is given\n", options.n, h, disagreement.c_str());
        return kInternalErrorStatus;
    }
    const bool stopped = outcome.verdict == SearchVerdict::stopped;
    if (!options.checkpoint.empty() && !finished) {
        run.checkpoint.decided = outcome.rejected;
        run.checkpoint.point = stopped ? outcome.next : end;
        saveCountCheckpoint(run, record.seconds);
    }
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
    if (options.format == RecordFormat::tsv && !headerWritten && !writeRecordLine(countHeader())) {
        return kOutputFailureStatus;
    }
    headerWritten = true;
    if (!writeRecordLine(formatRecord(record, options.format, options.notation))) return kOutputFailureStatus;
    if (stopped) {
        std::fprintf(stderr, "quartex-batch: interrupted at n = %d h = %d after %s of %s candidates; the counts "
                             "cover the candidates decided%s\n",
                     options.n, h, formatCount(outcome.rejected).c_str(), formatCount(record.candidates).c_str(),
                     checkpointStopNote(!options.checkpoint.empty(), run.lastWriteHeld, run.writtenDecided).c_str());
        return interruptedStatus();
    }
    return kAnsweredStatus;
}

}  // namespace

int runCountCommand(const CountOptions& options) {
    // Under mpirun the workers greet rank 0 first of all, so that neither
    // waits for the other's list when a signal stops the run early.
    joinWorkers(options.threads);
    // The checkpoint's lock is taken first and held until the program ends
    // (lockCheckpoint), as a search's is.
    if (processRank() == 0 && !options.checkpoint.empty()) {
        const std::string fault = checkpointLockFault(options.checkpoint);
        if (!fault.empty()) {
            std::fprintf(stderr, "quartex-batch: %s\n", fault.c_str());
            releaseWorkers();
            return kUsageStatus;
        }
    }
    std::FILE* orbitFile = nullptr;
    if (processRank() == 0 && !options.listOrbits.empty()) {
        orbitFile = std::fopen(options.listOrbits.c_str(), "w");
        if (orbitFile == nullptr) {
            std::fprintf(stderr, "quartex-batch: --list-orbits: cannot write %s: %s\n",
                         shownInput(options.listOrbits).c_str(), std::strerror(errno));
            releaseWorkers();
            return kUsageStatus;
        }
    }
    // Every process builds the same list; the units of a count across
    // processes name positions in its layers.
    // As in search, the list is built whole even after a stop, so that the
    // count's INTERRUPTED record is written.
    const ProgressStyle style = processRank() == 0 ? progressStyleFor(options.quiet) : ProgressStyle::none;
    if (bellNumber(options.n) >= kPhaseShownFrom) {
        announcePhase(style, "n = " + std::to_string(options.n) + ": building the list of " +
                                 std::to_string(bellNumber(options.n)) + " partitions");
    }
    const auto list = std::make_unique<BatchList>();
    std::string fault;
    if (!buildBatchList(options.n, *list, fault)) {
        std::fprintf(stderr, "%sinternal error: the list of {1,...,%d} built in memory fails its check: %s\n",
                     messagePrefix().c_str(), options.n, fault.c_str());
        return kInternalErrorStatus;
    }
    if (processRank() > 0) return serveSearchUnits(*list, options.threads);
    // With several processes rank 0 only coordinates; the record names the
    // workers' threads together.
    const int threads = workerThreads(options.threads);
    bool headerWritten = false;
    int status = kAnsweredStatus;
    for (const std::int32_t h : options.heights) {
        status = countOneHeight(options, *list, h, threads, orbitFile, headerWritten);
        if (status != kAnsweredStatus) break;
    }
    releaseWorkers();
    if (orbitFile != nullptr && std::fclose(orbitFile) != 0 && status == kAnsweredStatus) {
        std::fprintf(stderr, "quartex-batch: --list-orbits %s cannot be written\n", shownInput(options.listOrbits).c_str());
        status = kOutputFailureStatus;
    }
    return status;
}

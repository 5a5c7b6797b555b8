#include "commands.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include "checkpoint.h"
#include "distributed.h"
#include "engine.h"
#include "enginelattice.h"
#include "fastclosure.h"
#include "interrupt.h"
#include "memory_list.h"
#include "partition_text.h"
#include "progress.h"
#include "status.h"
#include "verify.h"

namespace {

int refuse(const std::string& message) {
    std::fprintf(stderr, "quartex-batch: %s\n", message.c_str());
    return kUsageStatus;
}

// Builds the list of {1,...,n}; a list that fails its check is a fault of
// this program, not of the user.
bool buildList(std::int32_t n, BatchList& list) {
    std::string fault;
    if (buildBatchList(n, list, fault)) return true;
    std::fprintf(stderr, "%sinternal error: the list of {1,...,%d} built in memory fails its check: %s\n",
                 messagePrefix().c_str(), n, fault.c_str());
    return false;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Splits a line of a sets file at its semicolons; blanks around a piece go.
std::vector<std::string> splitAtSemicolons(const std::string& line) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t semicolon = line.find(';', start);
        std::string piece = line.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start);
        piece.erase(0, piece.find_first_not_of(" \t"));
        piece.erase(piece.find_last_not_of(" \t") + 1);
        pieces.push_back(piece);
        if (semicolon == std::string::npos) return pieces;
        start = semicolon + 1;
    }
}

// Reads every set of the stream; blank lines and lines starting with "#"
// are skipped. False with message set at the first bad line.
bool readSets(std::istream& in, const std::string& name, const BatchList& list, std::vector<ParsedSet>& sets,
              std::string& message) {
    std::string line;
    long long number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        const std::string where = name + ":" + std::to_string(number) + ": ";
        const std::vector<std::string> pieces = splitAtSemicolons(line);
        if (pieces.size() != 4) {
            message = where + "a set is four partitions separated by \" ; \", this line holds " +
                      std::to_string(pieces.size());
            return false;
        }
        ParsedSet parsed;
        if (!parseSet(list, pieces.data(), where, parsed, message)) return false;
        sets.push_back(parsed);
    }
    if (in.bad()) {
        message = "cannot read " + name;
        return false;
    }
    return true;
}

// What the commit callback of one search looks after: the progress line and,
// with --checkpoint, the checkpoint written at its interval.
struct SearchRun {
    Progress progress;
    const SearchOptions* options;
    Checkpoint checkpoint;     // the state as far as committed
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastWritten;
    double earlierSeconds;     // search time of the runs before this one
};

// Writes the checkpoint of the run; a failure is reported and the search
// goes on (the previous checkpoint stays whole).
void saveCheckpoint(SearchRun& run) {
    run.checkpoint.seconds = run.earlierSeconds + secondsSince(run.start);
    std::string error;
    if (!writeCheckpointFile(run.options->checkpoint, run.checkpoint, error)) {
        std::fprintf(stderr, "quartex-batch: warning: the checkpoint was not written: %s\n", error.c_str());
    }
    run.lastWritten = std::chrono::steady_clock::now();
}

// The engine's commit callback: candidates decided in order feed the
// progress line and the checkpoint.
void onSearchCommit(void* context, std::int64_t rejects, SearchPoint next) {
    SearchRun& run = *static_cast<SearchRun*>(context);
    advanceProgress(run.progress, rejects);
    run.checkpoint.rejected += rejects;
    run.checkpoint.point = next;
    if (!run.options->checkpoint.empty() && secondsSince(run.lastWritten) >= run.options->checkpointEvery) {
        saveCheckpoint(run);
    }
}

// The record of a generating set at the given layer positions, after the
// independent check; false when the check fails (an internal error).
bool recordFoundSet(SearchRecord& record, const BatchList& list, const EngineLayer& layer,
                    const std::int32_t* position) {
    record.verdict = "YES";
    record.trial = record.rejected + 1;
    record.members = 4;
    WideWord found[4];
    for (int q = 0; q < 4; ++q) {
        record.ranks[q] = layer.ranks[static_cast<std::size_t>(position[q])];
        found[q] = list.words[static_cast<std::size_t>(record.ranks[q])];
        record.set[q] = formatPartition(found[q]);
    }
    // A YES goes into papers: the set is closed again, independently of the
    // engine, before it is reported.
    if (generatesByWords(found, 4, record.n)) return true;
    std::fprintf(stderr,
                 "quartex-batch: internal error: the set found for n = %d h = %d (ranks %d,%d,%d,%d) does not "
                 "generate Eq(%d) when closed independently; no answer is given\n",
                 record.n, record.h, record.ranks[0], record.ranks[1], record.ranks[2], record.ranks[3], record.n);
    return false;
}

// Question (b) for one height: the search (resumed from the checkpoint when
// one is given and present), the record, and the checkpoint of the end.
// The TSV header is written before the first record (headerWritten), so that
// a refused checkpoint leaves standard output empty.
int searchOneHeight(const SearchOptions& options, const BatchList& list, std::int32_t h, int threads,
                    ProgressStyle style, bool& headerWritten) {
    EngineLayer layer;
    orderLayer(list.lattice, h, layer);
    SearchRecord record{};
    record.n = options.n;
    record.h = h;
    record.candidates = layerCandidates(layer.L, layer.R);
    record.threads = threads;

    SearchRun run{};
    run.options = &options;
    run.checkpoint = Checkpoint{options.n, h, layerChecksum(list, h, layer), SearchPoint{1, 2, 3}, 0, false,
                                {0, 0, 0, 0}, 0.0};
    Checkpoint saved{};
    if (!options.checkpoint.empty()) {
        std::string reason;
        const CheckpointFile file = readCheckpointFile(options.checkpoint, saved, reason);
        if (file == CheckpointFile::read && !checkpointFitsSearch(saved, list, h, layer, reason)) {
            return refuse("checkpoint " + options.checkpoint + " " + reason + "; it is left as it is");
        }
        if (file == CheckpointFile::refused) {
            return refuse("checkpoint " + options.checkpoint + " " + reason + "; it is left as it is");
        }
        if (file == CheckpointFile::read) {
            run.earlierSeconds = saved.seconds;
            if (!options.quiet) {
                std::fprintf(stderr, "quartex-batch: resuming n = %d h = %d from %s: %lld of %lld candidates decided\n",
                             options.n, h, options.checkpoint.c_str(), static_cast<long long>(saved.rejected),
                             static_cast<long long>(record.candidates));
            }
        }
    }

    startProgress(run.progress, style, options.n, h, record.candidates, saved.rejected);
    run.start = std::chrono::steady_clock::now();
    run.lastWritten = run.start;
    SearchOutcome outcome{};
    if (saved.found) {
        // The earlier run found the set; only its record remains to be given.
        outcome = SearchOutcome{SearchVerdict::found, {0, 0, 0, 0}, saved.rejected, 0, saved.point};
        for (int q = 0; q < 4; ++q) outcome.position[q] = saved.position[q];
    } else {
        const SearchPoint start = saved.point.i > 0 ? saved.point : SearchPoint{1, 2, 3};
        const SearchRequest request{h,     options.threads, &stopRequested, onSearchCommit, &run, start,
                                    &list.lattice, &layer};
        outcome = runSearch(request);
    }
    record.seconds = run.earlierSeconds + secondsSince(run.start);
    finishProgress(run.progress);

    record.rejected = outcome.rejected;
    switch (outcome.verdict) {
        case SearchVerdict::found:
            if (!recordFoundSet(record, list, layer, outcome.position)) return kInternalErrorStatus;
            run.checkpoint.found = true;
            for (int q = 0; q < 4; ++q) run.checkpoint.position[q] = outcome.position[q];
            run.checkpoint.point = SearchPoint{outcome.position[0], outcome.position[1], outcome.position[2]};
            break;
        case SearchVerdict::none:
            record.verdict = "NO";
            run.checkpoint.point = searchEnd(layer);
            break;
        case SearchVerdict::stopped:
            record.verdict = "INTERRUPTED";
            run.checkpoint.point = outcome.next;
            break;
        case SearchVerdict::badStart:
            std::fputs("quartex-batch: internal error: the search refused its start\n", stderr);
            return kInternalErrorStatus;
    }
    run.checkpoint.rejected = outcome.rejected;
    if (!options.checkpoint.empty()) saveCheckpoint(run);
    if (options.format == RecordFormat::tsv && !headerWritten) writeRecordLine(searchHeader());
    headerWritten = true;
    writeRecordLine(formatRecord(record, options.format));
    if (outcome.verdict == SearchVerdict::stopped) {
        std::fprintf(stderr, "quartex-batch: interrupted at n = %d h = %d after %lld of %lld candidates%s\n", options.n,
                     h, static_cast<long long>(outcome.rejected), static_cast<long long>(record.candidates),
                     options.checkpoint.empty() ? "" : "; the checkpoint holds the place to resume from");
        return interruptedStatus();
    }
    return kAnsweredStatus;
}

}  // namespace

int runSearchCommand(const SearchOptions& options) {
    // Every process builds the same list; the units of a search across
    // processes name positions in its layers.
    const auto list = std::make_unique<BatchList>();
    if (!buildList(options.n, *list)) return kInternalErrorStatus;
    if (processRank() > 0) return serveSearchUnits(*list, options.threads);
    // With several processes rank 0 only coordinates; the record names the
    // workers' threads together.
    const int threads = workerThreads(options.threads);
    reportUnitTimes(options.unitTimes);
    const ProgressStyle style = progressStyleFor(options.quiet);
    bool headerWritten = false;
    int status = kAnsweredStatus;
    for (const std::int32_t h : options.heights) {
        status = searchOneHeight(options, *list, h, threads, style, headerWritten);
        if (status != kAnsweredStatus) break;
    }
    releaseWorkers();
    return status;
}



int runGenerationCommand(const GenerationOptions& options) {
    const auto list = std::make_unique<BatchList>();
    if (!buildList(options.n, *list)) return kInternalErrorStatus;
    std::vector<ParsedSet> sets;
    std::string message;
    if (!options.setsFile.empty()) {
        if (!options.partitions.empty()) return refuse("give the four partitions or --sets, not both");
        bool read = false;
        if (options.setsFile == "-") {
            read = readSets(std::cin, "standard input", *list, sets, message);
        } else {
            std::ifstream file(options.setsFile);
            if (!file) return refuse("cannot read " + options.setsFile + ": " + std::strerror(errno));
            read = readSets(file, options.setsFile, *list, sets, message);
        }
        if (!read) return refuse(message);
    } else {
        if (options.partitions.size() != 4) {
            return refuse("generates needs four partitions (or --sets FILE), not " +
                          std::to_string(options.partitions.size()));
        }
        ParsedSet parsed;
        if (!parseSet(*list, options.partitions.data(), "", parsed, message)) return refuse(message);
        sets.push_back(parsed);
    }

    const auto closure = std::make_unique<FastClosure>();
    prepareClosure(*closure, list->lattice);
    if (options.format == RecordFormat::tsv) writeRecordLine(generationHeader());
    for (const ParsedSet& parsed : sets) {
        if (stopRequested.load()) {
            std::fputs("quartex-batch: interrupted\n", stderr);
            return interruptedStatus();
        }
        GenerationRecord record{};
        record.n = options.n;
        for (int q = 0; q < 4; ++q) {
            record.set[q] = parsed.set[q];
            record.ranks[q] = parsed.ranks[q];
        }
        const auto start = std::chrono::steady_clock::now();
        record.size = sublatticeSize(*closure, list->lattice, parsed.ranks, 4);
        record.seconds = secondsSince(start);
        record.generates = record.size == list->count;
        writeRecordLine(formatRecord(record, options.format));
    }
    return kAnsweredStatus;
}

int runListCommand(const ListOptions& options) {
    const auto list = std::make_unique<BatchList>();
    if (!buildList(options.n, *list)) return kInternalErrorStatus;
    if (options.format == RecordFormat::tsv) writeRecordLine(listHeader());
    for (Rank r = 1; r <= list->count; ++r) {
        const ListRecord record{r, list->lattice.height[static_cast<std::size_t>(r)],
                                formatPartition(list->words[static_cast<std::size_t>(r)])};
        writeRecordLine(formatRecord(record, options.format));
    }
    return kAnsweredStatus;
}

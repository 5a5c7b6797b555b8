#include "commands.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include "distributed.h"
#include "engine.h"
#include "fastclosure.h"
#include "interrupt.h"
#include "layers.h"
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

// Builds the list of {1,...,n}; a list that fails the loader's checks is a
// fault of this program, not of the user.
bool buildList(std::int32_t n) {
    const ListLoadOutcome outcome = buildPartitionListInMemory(n);
    if (outcome == ListLoadOutcome::ok) return true;
    std::fprintf(stderr, "%sinternal error: the list of {1,...,%d} built in memory fails its check: %s\n",
                 messagePrefix().c_str(), n, std::string(listLoadMessage(outcome)).c_str());
    return false;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The engine's commit callback: candidates decided in order feed the
// progress line.
void onCommit(void* context, std::int64_t rejects, SearchPoint) {
    advanceProgress(*static_cast<Progress*>(context), rejects);
}

// One set of question (a): four partitions as words and ranks.
struct ParsedSet {
    std::string set[4];
    std::int32_t ranks[4];
};

// Parses the four texts of one set. Refuses a partition that is not one of
// {1,...,n} and a set whose four partitions are not all different; where
// names the place for the message ("" for the command line).
bool parseSet(const std::string* texts, std::int32_t n, const std::string& where, ParsedSet& parsed,
              std::string& message) {
    for (int q = 0; q < 4; ++q) {
        PartitionWord word;
        std::string reason;
        if (!parseBatchPartition(texts[q], n, word, reason)) {
            message = where + "\"" + texts[q] + "\" is not a partition of {1,...," + std::to_string(n) + "}: " + reason;
            return false;
        }
        parsed.ranks[q] = rankOf(word);
        parsed.set[q] = formatPartition(word);
        for (int p = 0; p < q; ++p) {
            if (parsed.ranks[p] == parsed.ranks[q]) {
                message = where + "\"" + texts[p] + "\" and \"" + texts[q] +
                          "\" are the same partition; X must hold four different ones";
                return false;
            }
        }
    }
    return true;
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
bool readSets(std::istream& in, const std::string& name, std::int32_t n, std::vector<ParsedSet>& sets,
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
        if (!parseSet(pieces.data(), n, where, parsed, message)) return false;
        sets.push_back(parsed);
    }
    if (in.bad()) {
        message = "cannot read " + name;
        return false;
    }
    return true;
}

}  // namespace

bool parseHeights(const std::string& text, std::int32_t n, std::vector<std::int32_t>& heights, std::string& reason) {
    heights.clear();
    if (text == "all") {
        for (std::int32_t h = 1; h <= n - 2; ++h) heights.push_back(h);
        return true;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::int32_t h = 0;
        bool number = !piece.empty() && piece.size() <= 2;
        for (const char c : piece) number = number && c >= '0' && c <= '9';
        if (number) h = std::stoi(piece);
        if (!number || h < 1 || h > n - 2) {
            reason = "--height: \"" + piece + "\" is not a height of n = " + std::to_string(n) + " (1 to " +
                     std::to_string(n - 2) + ", or all)";
            return false;
        }
        heights.push_back(h);
        if (comma == std::string::npos) return true;
        start = comma + 1;
    }
}

namespace {

// Rank 0's part of the search command: the heights in turn, a record each.
int searchHeights(const SearchOptions& options) {
    // With several processes rank 0 only coordinates; the record names the
    // workers' threads together.
    const int threads = workerThreads(options.threads);
    reportUnitTimes(options.unitTimes);
    if (options.format == RecordFormat::tsv) writeRecordLine(searchHeader());
    const ProgressStyle style = progressStyleFor(options.quiet);
    for (const std::int32_t h : options.heights) {
        prepareLayer(h);
        const HeightLayer& layer = heightLayers[h];
        SearchRecord record{};
        record.n = options.n;
        record.h = h;
        record.candidates = candidateCount(h);
        record.threads = threads;

        Progress progress{};
        startProgress(progress, style, options.n, h, record.candidates);
        const auto start = std::chrono::steady_clock::now();
        const SearchRequest request{h, options.threads, &stopRequested, onCommit, &progress, SearchPoint{1, 2, 3},
                                    SearchPoint{0, 0, 0}};
        const SearchOutcome outcome = runSearch(request);
        record.seconds = secondsSince(start);
        finishProgress(progress);

        record.rejected = outcome.rejected;
        if (outcome.verdict == SearchVerdict::found) {
            record.verdict = "YES";
            record.trial = outcome.rejected + 1;
            record.members = 4;
            for (int q = 0; q < 4; ++q) {
                record.ranks[q] = layer.ranks[outcome.position[q]];
                record.set[q] = formatPartition(partitionList.word[record.ranks[q]]);
            }
            // A YES goes into papers: the set is closed again, independently
            // of the engine, before it is reported.
            const PartitionWord found[4] = {partitionList.word[record.ranks[0]], partitionList.word[record.ranks[1]],
                                            partitionList.word[record.ranks[2]], partitionList.word[record.ranks[3]]};
            if (!generatesByWords(found, 4, options.n)) {
                std::fprintf(stderr,
                             "quartex-batch: internal error: the set found for n = %d h = %d (ranks %d,%d,%d,%d) "
                             "does not generate Eq(%d) when closed independently; no answer is given\n",
                             options.n, h, record.ranks[0], record.ranks[1], record.ranks[2], record.ranks[3],
                             options.n);
                return kInternalErrorStatus;
            }
        } else if (outcome.verdict == SearchVerdict::none) {
            record.verdict = "NO";
        } else if (outcome.verdict == SearchVerdict::badStart) {
            std::fputs("quartex-batch: internal error: the search refused its start\n", stderr);
            return kInternalErrorStatus;
        } else {
            record.verdict = "INTERRUPTED";
        }
        writeRecordLine(formatRecord(record, options.format));
        if (outcome.verdict == SearchVerdict::stopped) {
            std::fprintf(stderr, "quartex-batch: interrupted at n = %d h = %d after %lld of %lld candidates\n",
                         options.n, h, static_cast<long long>(outcome.rejected),
                         static_cast<long long>(record.candidates));
            return interruptedStatus();
        }
    }
    return kAnsweredStatus;
}

}  // namespace

int runSearchCommand(const SearchOptions& options) {
    // Every process builds the same list and layers; the units name
    // positions in them.
    if (!buildList(options.n)) return kInternalErrorStatus;
    if (!buildHeightLayers()) {
        std::fprintf(stderr, "%sinternal error: a height layer overflows\n", messagePrefix().c_str());
        return kInternalErrorStatus;
    }
    if (processRank() > 0) return serveSearchUnits(options.threads);
    const int status = searchHeights(options);
    releaseWorkers();
    return status;
}

int runGenerationCommand(const GenerationOptions& options) {
    if (!buildList(options.n)) return kInternalErrorStatus;
    std::vector<ParsedSet> sets;
    std::string message;
    if (!options.setsFile.empty()) {
        if (!options.partitions.empty()) return refuse("give the four partitions or --sets, not both");
        bool read = false;
        if (options.setsFile == "-") {
            read = readSets(std::cin, "standard input", options.n, sets, message);
        } else {
            std::ifstream file(options.setsFile);
            if (!file) return refuse("cannot read " + options.setsFile + ": " + std::strerror(errno));
            read = readSets(file, options.setsFile, options.n, sets, message);
        }
        if (!read) return refuse(message);
    } else {
        if (options.partitions.size() != 4) {
            return refuse("generates needs four partitions (or --sets FILE), not " +
                          std::to_string(options.partitions.size()));
        }
        ParsedSet parsed;
        if (!parseSet(options.partitions.data(), options.n, "", parsed, message)) return refuse(message);
        sets.push_back(parsed);
    }

    prepareFastClosure();
    const auto closure = std::make_unique<FastClosure>();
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
        record.size = sublatticeSize(*closure, parsed.ranks, 4);
        record.seconds = secondsSince(start);
        record.generates = record.size == partitionList.listCount;
        writeRecordLine(formatRecord(record, options.format));
    }
    return kAnsweredStatus;
}

int runListCommand(const ListOptions& options) {
    if (!buildList(options.n)) return kInternalErrorStatus;
    if (options.format == RecordFormat::tsv) writeRecordLine(listHeader());
    for (std::int32_t r = 1; r <= partitionList.listCount; ++r) {
        const ListRecord record{r, heightOf(partitionList.word[r]), formatPartition(partitionList.word[r])};
        writeRecordLine(formatRecord(record, options.format));
    }
    return kAnsweredStatus;
}

#include "commands.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "audit.h"
#include "certificate_file.h"
#include "checkpoint.h"
#include "distributed.h"
#include "elapsed.h"
#include "height_run.h"
#include "shown_height.h"
#include "draw.h"
#include "engine.h"
#include "engine_lattice.h"
#include "fast_closure.h"
#include "free_command.h"
#include "interrupt.h"
#include "memory_list.h"
#include "partition_text.h"
#include "progress.h"
#include "quoting.h"
#include "status.h"
#include "verify.h"

namespace {

int refuse(const std::string& message) {
    std::fprintf(stderr, "quartex-batch: %s\n", message.c_str());
    return kUsageStatus;
}

// Builds the list of {1,...,n}, said as a phase when it is long; a list that
// fails its check is a fault of this program, not of the user. False, with
// nothing said, when stop (nullptr: none) ended the building first. threads
// build it (a search's --threads; 1 for the commands without the option).
bool buildList(std::int32_t n, BatchList& list, ProgressStyle style, const std::atomic<bool>* stop, int threads = 1) {
    if (bellNumber(n) >= kPhaseShownFrom) {
        announcePhase(style, "n = " + std::to_string(n) + ": building the list of " +
                                 std::to_string(bellNumber(n)) + " partitions");
    }
    std::string fault;
    if (buildBatchList(n, list, fault, stop, threads)) return true;
    if (stop != nullptr && stop->load()) return false;
    std::fprintf(stderr, "%sinternal error: the list of {1,...,%d} built in memory fails its check: %s\n",
                 messagePrefix().c_str(), n, fault.c_str());
    return false;
}

// Reads the next set of the stream into parsed (readSetLine, set_input.h).
SetLine readNextSet(std::istream& in, const std::string& name, const BatchList& list, long long& number,
                    ParsedSet& parsed, std::string& message) {
    std::vector<std::string> pieces;
    std::string where;
    const SetLine line = readSetLine(in, name, number, pieces, where, message);
    if (line != SetLine::set) return line;
    return parseSet(list, pieces.data(), where, parsed, message) ? SetLine::set : SetLine::bad;
}

// What answerSet gives back when the stop flag ended the closure first.
constexpr int kSetStopped = -1;

// Answers one set: its record on standard output (the header first when
// none is written yet), then its certificate (when it generates) and its
// picture, when asked. setNumber is the set's place among the sets of a
// --sets file, counted from 1, or 0 for the four partitions of the command
// line; the certificate of a set of a file is FILE.sK. Returns
// kAnsweredStatus, the status of a certificate or picture that could not be
// written, or kSetStopped.
int answerSet(const GenerationOptions& options, const BatchList& list, FastClosure& closure, const ParsedSet& parsed,
              long long setNumber, bool& headerWritten) {
    // Only the stop flag abandons this closure: no earlier task can find
    // anything for it.
    const std::atomic<std::int64_t> noTaskFound{INT64_MAX};
    const AbandonRequest request{&noTaskFound, 0, &stopRequested};
    GenerationRecord record{};
    record.n = options.n;
    for (int q = 0; q < 4; ++q) {
        record.set[q] = parsed.set[q];
        record.ranks[q] = parsed.ranks[q];
    }
    if (list.count >= kPhaseShownFrom) {
        announcePhase(progressStyleFor(false), "n = " + std::to_string(options.n) + ": closing " +
                                                   (setNumber > 0 ? "set " + std::to_string(setNumber) : "the set"));
    }
    const auto start = std::chrono::steady_clock::now();
    record.size = sublatticeSize(closure, list.lattice, parsed.ranks, 4, &request);
    if (record.size < 0) return kSetStopped;
    record.seconds = secondsSince(start);
    record.generates = record.size == list.count;
    record.certificate.asked = !options.certificate.empty();
    if (record.generates && record.certificate.asked) {
        const std::string file = setNumber > 0 ? certificateFileFor(options.certificate, "s" + std::to_string(setNumber))
                                               : options.certificate;
        const int status = issueCertificate(list, parsed.ranks, file, record.certificate, options.notation);
        if (status != kAnsweredStatus) return status;
    }
    if (options.format == RecordFormat::tsv && !headerWritten) {
        if (!writeRecordLine(generationHeader(!options.certificate.empty()))) return kOutputFailureStatus;
    }
    headerWritten = true;
    if (!writeRecordLine(formatRecord(record, options.format, options.notation))) return kOutputFailureStatus;
    if (!options.drawFile.empty()) {
        WideWord given[4];
        for (int q = 0; q < 4; ++q) given[q] = list.words[static_cast<std::size_t>(parsed.ranks[q])];
        if (!drawSetToFile(options.drawFile, options.n, given, options.picture)) return kOutputFailureStatus;
    }
    return kAnsweredStatus;
}

// Question (b) for one height (runSearchHeight), then its certificate, its
// record, its picture and the message of a stop. The TSV header is written
// before the first record (headerWritten), so that a refused checkpoint
// leaves standard output empty.
int searchOneHeight(const SearchOptions& options, const BatchList& list, std::int32_t h, int threads,
                    ProgressStyle style, bool& headerWritten) {
    ShownHeight shown{Progress{}, style, options.quiet, false, &options.checkpoint};
    SearchHeightSettings settings{h, options.threads, threads, options.checkpoint, options.checkpointEvery,
                                  options.audit, !options.certificate.empty(), options.extraRule,
                                  options.extraRuleContext};
    // A profile: P read in the list's syntax, its height one of the profile's.
    ProfileSettings profile{options.profile, options.constraint, 0};
    if (options.profileAsked) {
        if (options.constraint == ProfileConstraint::containing) {
            WideWord word;
            std::string message;
            if (!parseListedPartition(list, options.containing, "--containing: ", word, profile.containing, message)) {
                return refuse(message);
            }
            const std::int32_t hp = list.lattice.height[static_cast<std::size_t>(profile.containing)];
            if (std::find(options.profile.heights, options.profile.heights + 4, hp) == options.profile.heights + 4) {
                return refuse("--containing: " + quotedInput(options.containing) + " has height " + std::to_string(hp) +
                              ", which is not a height of the profile " + profileText(options.profile));
            }
        }
        settings.profile = &profile;
    }
    // What the messages call the run: its height, or its profile's heights.
    const std::string where = options.profileAsked ? "heights " + profileText(options.profile) : "h = " + std::to_string(h);
    SearchHeightResult result = runSearchHeight(list, settings, shownHooks(shown));
    if (result.end == HeightEnd::refused || result.end == HeightEnd::internalError) {
        return heightFault(result.end, result.message);
    }
    SearchRecord& record = result.record;
    const bool yes = std::string(record.verdict) == "YES";
    // A certificate only for a checked set: an unchecked one is no answer.
    if (yes && !options.certificate.empty()) {
        const std::string file = options.heights.size() > 1 ? certificateFileFor(options.certificate, "h" + std::to_string(h))
                                                            : options.certificate;
        if (list.count >= kPhaseShownFrom) {
            announcePhase(style, "n = " + std::to_string(options.n) + " " + where + ": writing the certificate " +
                                     shownInput(file));
        }
        const int status = issueCertificate(list, record.ranks, file, record.certificate, options.notation);
        if (status != kAnsweredStatus) return status;
    }
    if (options.format == RecordFormat::tsv && !headerWritten &&
        !writeRecordLine(searchHeader(!options.certificate.empty(), options.profileAsked))) {
        return kOutputFailureStatus;
    }
    headerWritten = true;
    if (!writeRecordLine(formatRecord(record, options.format, options.notation))) return kOutputFailureStatus;
    if (result.end == HeightEnd::checkStopped) {
        std::fprintf(stderr,
                     "quartex-batch: interrupted at n = %d %s during the independent check of the set found at "
                     "trial %s: the set is not yet checked and is no answer%s\n",
                     options.n, where.c_str(), formatCount(record.trial).c_str(),
                     options.checkpoint.empty() || !result.lastWriteHeld
                         ? checkpointStopNote(!options.checkpoint.empty(), false, result.writtenRejected).c_str()
                         : "; the checkpoint holds it, to be checked on the next run");
        return interruptedStatus();
    }
    if (yes && !options.drawFile.empty()) {
        WideWord found[4];
        for (int q = 0; q < 4; ++q) found[q] = list.words[static_cast<std::size_t>(record.ranks[q])];
        const std::string path =
            options.heights.size() == 1 ? options.drawFile : drawFileForHeight(options.drawFile, h);
        if (!drawSetToFile(path, options.n, found, options.picture)) return kOutputFailureStatus;
    }
    if (std::string(record.verdict) == "INTERRUPTED") {
        std::fprintf(stderr, "quartex-batch: interrupted at n = %d %s after %s of %s candidates%s\n", options.n,
                     where.c_str(), formatCount(record.rejected).c_str(), formatCount(record.candidates).c_str(),
                     checkpointStopNote(!options.checkpoint.empty(), result.lastWriteHeld, result.writtenRejected).c_str());
        return interruptedStatus();
    }
    return kAnsweredStatus;
}

}  // namespace

int runSearchCommand(const SearchOptions& options) {
    // Under mpirun the workers greet rank 0 first of all, so that neither
    // waits for the other's list when a signal stops the run early.
    joinWorkers(options.threads);
    // The checkpoint's lock is taken before anything else, and held until the
    // program ends: a second run on the same checkpoint would overwrite this
    // one's progress with its own. A folder that cannot hold the checkpoint
    // is found here too, before hours of search that could not be kept.
    if (processRank() == 0 && !options.checkpoint.empty()) {
        const std::string fault = checkpointLockFault(options.checkpoint);
        if (!fault.empty()) {
            const int status = refuse(fault);
            releaseWorkers();
            return status;
        }
    }
    // Every process builds the same list; the units of a search across
    // processes name positions in its layers.
    // The list is built whole even after a stop (1.4 s at n = 12): the
    // search then stops at its first look and writes the INTERRUPTED record
    // of the height, whose candidates and checkpoint need the list, so that
    // a stop at any moment leaves a record.
    const ProgressStyle style = processRank() == 0 ? progressStyleFor(options.quiet) : ProgressStyle::none;
    const auto list = std::make_unique<BatchList>();
    if (!buildList(options.n, *list, style, nullptr, options.threads)) return kInternalErrorStatus;
    if (processRank() > 0) return serveSearchUnits(*list, options.threads);
    // With several processes rank 0 only coordinates; the record names the
    // workers' threads together.
    const int threads = workerThreads(options.threads);
    reportUnitTimes(options.unitTimes);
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
    if (usesFreePath(options)) return runFreeGenerationCommand(options);
    if (!options.setsFile.empty() && !options.partitions.empty()) {
        return refuse("give the four partitions or --sets, not both");
    }
    if (!options.setsFile.empty() && !options.drawFile.empty()) {
        return refuse("--draw draws one set: give its four partitions, not --sets");
    }
    if (options.setsFile.empty() && options.partitions.size() != 4) {
        return refuse("generates needs four partitions (or --sets FILE), not " +
                      std::to_string(options.partitions.size()));
    }
    // The sets file is opened before the list is built, so that a file that
    // cannot be read is refused at once.
    std::ifstream file;
    std::istream* in = nullptr;
    std::string name;
    if (!options.setsFile.empty()) {
        const std::string fault = openSetsInput(options.setsFile, options.standardInputClosed, file, in, name);
        if (!fault.empty()) return refuse(fault);
    }

    // generates has no --quiet: its phases are said when they are long.
    const ProgressStyle style = progressStyleFor(false);
    const auto list = std::make_unique<BatchList>();
    if (!buildList(options.n, *list, style, &stopRequested)) {
        if (!stopRequested.load()) return kInternalErrorStatus;
        if (in != nullptr) {
            std::fprintf(stderr, "quartex-batch: interrupted before the first set of %s was answered\n", name.c_str());
        } else {
            std::fputs("quartex-batch: interrupted before the set was closed; no record is written for it\n", stderr);
        }
        return interruptedStatus();
    }
    const auto closure = std::make_unique<FastClosure>();
    prepareClosure(*closure, list->lattice);
    bool headerWritten = false;
    std::string message;
    ParsedSet parsed;
    if (in == nullptr) {
        if (!parseSet(*list, options.partitions.data(), "", parsed, message)) return refuse(message);
        const int status = answerSet(options, *list, *closure, parsed, 0, headerWritten);
        if (status == kSetStopped) {
            std::fputs("quartex-batch: interrupted before the set was closed; no record is written for it\n", stderr);
            return interruptedStatus();
        }
        return status;
    }
    // Set by set: each record is written (and flushed) as soon as its set is
    // answered, so that a pipeline sees the answers as they come.
    long long number = 0;
    long long sets = 0;             // the sets read so far
    long long answeredThrough = 0;  // the line of the last set answered
    for (;;) {
        if (stopRequested.load()) break;
        const SetLine next = readNextSet(*in, name, *list, number, parsed, message);
        // A signal that comes while a line is awaited ends the read too.
        if (stopRequested.load()) break;
        if (next == SetLine::bad) return refuse(message);
        if (next == SetLine::end) {
            if (options.format == RecordFormat::tsv && !headerWritten &&
                !writeRecordLine(generationHeader(!options.certificate.empty()))) {
                return kOutputFailureStatus;
            }
            return kAnsweredStatus;
        }
        const int status = answerSet(options, *list, *closure, parsed, ++sets, headerWritten);
        if (status == kSetStopped) break;
        if (status != kAnsweredStatus) return status;
        answeredThrough = number;
    }
    if (answeredThrough == 0) {
        std::fprintf(stderr, "quartex-batch: interrupted before the first set of %s was answered\n", name.c_str());
    } else {
        std::fprintf(stderr, "quartex-batch: interrupted; the records written answer the sets of %s up to line %lld\n",
                     name.c_str(), answeredThrough);
    }
    return interruptedStatus();
}

int runListCommand(const ListOptions& options) {
    const auto list = std::make_unique<BatchList>();
    if (!buildList(options.n, *list, ProgressStyle::none, nullptr)) return kInternalErrorStatus;
    if (options.format == RecordFormat::tsv && !writeRecordLine(listHeader())) return kOutputFailureStatus;
    for (Rank r = 1; r <= list->count; ++r) {
        const ListRecord record{r, list->lattice.height[static_cast<std::size_t>(r)],
                                formatPartitionIn(list->words[static_cast<std::size_t>(r)], options.notation)};
        if (!writeRecordLine(formatRecord(record, options.format))) return kOutputFailureStatus;
    }
    return kAnsweredStatus;
}

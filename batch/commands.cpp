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

// A share as --audit takes it (%.17g: the value exactly).
std::string auditText(double share) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", share);
    return text;
}

// Builds the list of {1,...,n}, said as a phase when it is long; a list that
// fails its check is a fault of this program, not of the user. False, with
// nothing said, when stop (nullptr: none) ended the building first.
bool buildList(std::int32_t n, BatchList& list, ProgressStyle style, const std::atomic<bool>* stop) {
    if (bellNumber(n) >= kPhaseShownFrom) {
        announcePhase(style, "n = " + std::to_string(n) + ": building the list of " +
                                 std::to_string(bellNumber(n)) + " partitions");
    }
    std::string fault;
    if (buildBatchList(n, list, fault, stop)) return true;
    if (stop != nullptr && stop->load()) return false;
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

// Reads the next set of the stream into parsed; blank lines and lines
// starting with "#" are skipped, and number counts the lines read. Returns
// SetLine::set, SetLine::end at the end of the stream, or SetLine::bad with
// message set (a bad line, or a stream that cannot be read).
enum class SetLine { set, end, bad };

SetLine readNextSet(std::istream& in, const std::string& name, const BatchList& list, long long& number,
                    ParsedSet& parsed, std::string& message) {
    std::string line;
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
            return SetLine::bad;
        }
        return parseSet(list, pieces.data(), where, parsed, message) ? SetLine::set : SetLine::bad;
    }
    if (in.bad()) {
        message = "cannot read " + name;
        return SetLine::bad;
    }
    return SetLine::end;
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

// What the commit callback of one search looks after: the progress line,
// the audit and, with --checkpoint, the checkpoint written at its interval.
struct SearchRun {
    Progress progress;
    const SearchOptions* options;
    const EngineLayer* layer;  // the layer searched
    Checkpoint checkpoint;     // the state as far as committed
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastWritten;
    double earlierSeconds;     // search time of the runs before this one
    AuditRun audit;            // the rejected candidates of this run decided again
    WideCount earlierAudited;     // those of the runs before this one
    // The rejected count of the checkpoint as the file holds it (-1: no
    // file), and whether the latest write succeeded, for the stop message.
    WideCount writtenRejected = -1;
    bool lastWriteHeld = false;
    // Said once the layer is prepared, at the first commit (nullptr: no line).
    const std::string* searchingLine;
};

// Writes the checkpoint of the run with the given search time of all runs;
// a failure is reported and the search goes on (the previous checkpoint
// stays whole). Notes in the run whether it held, and what the file holds.
void saveCheckpoint(SearchRun& run, double seconds) {
    run.checkpoint.seconds = seconds;
    std::string error;
    run.lastWriteHeld = writeCheckpointFile(run.options->checkpoint, run.checkpoint, error);
    if (!run.lastWriteHeld) {
        std::fprintf(stderr, "quartex-batch: warning: the checkpoint was not written: %s\n", error.c_str());
    } else {
        run.writtenRejected = run.checkpoint.rejected;
    }
    run.lastWritten = std::chrono::steady_clock::now();
}

// The engine's commit callback: candidates decided in order feed the
// progress line, the audit (on this thread, while the workers go on) and
// the checkpoint. A range whose audit a signal cut short is not taken, nor
// any after it: run.checkpoint stays the state of the last range audited
// whole, which the record and the checkpoint then give.
void onSearchCommit(void* context, WideCount rejects, SearchPoint next, const DecidedBy& by) {
    SearchRun& run = *static_cast<SearchRun*>(context);
    if (run.searchingLine != nullptr) {
        announcePhase(run.progress.style, *run.searchingLine);
        run.searchingLine = nullptr;
    }
    if (!auditRejected(run.audit, rejects, &stopRequested)) return;
    run.checkpoint.audited = run.earlierAudited + run.audit.audited;
    advanceProgress(run.progress, rejects, by);
    run.checkpoint.rejected += rejects;
    addDecided(run.checkpoint.decidedBy, by);
    run.checkpoint.point = next;
    if (!run.options->checkpoint.empty() && pointHoldsRejected(run.checkpoint, *run.layer) &&
        secondsSince(run.lastWritten) >= run.options->checkpointEvery) {
        saveCheckpoint(run, run.earlierSeconds + secondsSince(run.start));
    }
}

// The record of a generating set at the given layer positions, after the
// independent check: YES when the check passes; when a signal stops the
// check, INTERRUPTED with the set and its trial kept (found, not yet
// checked). Returns the check's outcome; the caller reports a failed check
// (an internal error for a set the engine found, a damaged checkpoint for a
// set read from one).
CheckOutcome recordFoundSet(SearchRecord& record, const BatchList& list, const EngineLayer& layer,
                            const std::int32_t* position, ProgressStyle style) {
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
    if (list.count >= kCheckShownFrom) {
        announcePhase(style, "n = " + std::to_string(record.n) + " h = " + std::to_string(record.h) +
                                 ": checking the set found at trial " + formatCount(record.trial));
    }
    const CheckOutcome check = checkGeneration(found, 4, record.n, &stopRequested);
    record.verdict = check == CheckOutcome::generates ? "YES" : "INTERRUPTED";
    return check;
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
    record.certificate.asked = !options.certificate.empty();

    SearchRun run{};
    run.options = &options;
    run.layer = &layer;
    run.audit = startAudit(list, layer, AuditRule{false, 0.0}, 0);  // none until the search starts
    run.checkpoint = Checkpoint{options.n, h, layerChecksum(list, h, layer), SearchPoint{1, 2, 3}, 0, false,
                                {0, 0, 0, 0}, 0.0, DecidedBy{}};
    run.checkpoint.auditKept = true;
    Checkpoint saved{};
    // A fresh search samples by --audit's share, else by the default rule.
    saved.audit = options.audit >= 0.0 ? AuditRule{false, options.audit} : defaultAuditRule(options.n);
    if (!options.checkpoint.empty()) {
        std::string refusal;
        const CheckpointFile file = readSearchCheckpoint(options.checkpoint, list, h, layer, saved, refusal);
        if (file == CheckpointFile::refused) return refuse(refusal);
        if (file == CheckpointFile::read) {
            // The file holds the state the run starts from; a finished one
            // (the check of a found set stopped again) is not rewritten.
            run.writtenRejected = saved.rejected;
            run.lastWriteHeld = true;
            // The sample is the checkpoint's, from its first run on: another
            // rule would audit this run's candidates by other odds than the
            // earlier runs'. A file of formats 1 to 3 does not say its rule:
            // an --audit given with it names the share it was started with.
            const bool asked = options.audit >= 0.0;
            if (saved.auditKept && asked && !sameAuditRule(saved.audit, AuditRule{false, options.audit})) {
                return refuse("checkpoint " + shownInput(options.checkpoint) + " was started with an audit of " +
                              describeAuditRule(saved.audit) + ", not --audit " + auditText(options.audit) +
                              "; resume it without --audit" + (saved.audit.perDoubling ? "" : " or with --audit " +
                              auditText(saved.audit.value)) + "; it is left as it is");
            }
            if (!saved.auditKept && asked) saved.audit = AuditRule{false, options.audit};
            run.earlierSeconds = saved.seconds;
            run.earlierAudited = saved.audited;
            if (!options.quiet) {
                std::fprintf(stderr, "quartex-batch: resuming n = %d h = %d from %s: %s of %s candidates decided\n",
                             options.n, h, shownInput(options.checkpoint).c_str(), formatCount(saved.rejected).c_str(),
                             formatCount(record.candidates).c_str());
            }
        }
    }

    // A finished checkpoint (a set found, or every candidate decided) gives
    // its record again exactly, seconds included, and is not rewritten.
    run.checkpoint.audit = saved.audit;
    const bool finished = checkpointFinished(saved, layer);
    startProgress(run.progress, style, options.n, h, record.candidates, saved.rejected);
    run.start = std::chrono::steady_clock::now();
    run.lastWritten = run.start;
    SearchOutcome outcome{};
    if (saved.found) {
        // The earlier run found the set; only its record remains to be given.
        outcome = SearchOutcome{SearchVerdict::found, {0, 0, 0, 0}, saved.rejected, 0, saved.point, saved.decidedBy};
        for (int q = 0; q < 4; ++q) outcome.position[q] = saved.position[q];
    } else {
        const SearchPoint start = saved.point.i > 0 ? saved.point : SearchPoint{1, 2, 3};
        // A resumed run audits its own candidates; the record adds those the
        // checkpoint counts for the earlier runs.
        run.audit = startAudit(list, layer, saved.audit, candidatesBefore(layer, start));
        SearchRequest request{h,     options.threads, &stopRequested, onSearchCommit, &run, start,
                              &list.lattice, &layer};
        request.before = &saved.decidedBy;
        request.extraRule = options.extraRule;
        request.extraRuleContext = options.extraRuleContext;
        const std::string phase = "n = " + std::to_string(options.n) + " h = " + std::to_string(h) + ": ";
        const std::string searching = phase + "searching";
        if (layer.L >= kLayerShownFrom) {
            announcePhase(style, phase + "preparing the layer (" + std::to_string(layer.L) + " partitions)");
            run.searchingLine = &searching;
        }
        outcome = runSearch(request);
        run.searchingLine = nullptr;
    }
    // One reading of the clock for the record and the checkpoint, so that
    // the two agree; the independent check below is not search time.
    record.seconds = finished ? saved.seconds : run.earlierSeconds + secondsSince(run.start);
    finishProgress(run.progress);
    // A signal cut the audit of a range short: the search ends at the last
    // range audited whole, so that no candidate counted as rejected has a
    // sample left undecided; the resumed run decides the rest again.
    if (run.audit.cut && run.audit.disagreements == 0) {
        outcome.verdict = SearchVerdict::stopped;
        outcome.rejected = run.checkpoint.rejected;
        outcome.decidedBy = run.checkpoint.decidedBy;
        outcome.next = run.checkpoint.point;
    }

    record.rejected = outcome.rejected;
    record.decidedBy = outcome.decidedBy;
    // A rejected candidate that generates: a shortcut is wrong, so neither
    // the verdict nor the trial number can be trusted, and no answer is
    // given for this height.
    if (run.audit.disagreements > 0) {
        const std::int32_t* r = run.audit.firstRanks;
        std::fprintf(stderr,
                     "quartex-batch: internal error: the audit of n = %d h = %d found %s of %s rejected candidates "
                     "decided again that generate Eq(%d) when closed independently (the first: trial %s, ranks "
                     "%d,%d,%d,%d); no answer is given\n",
                     options.n, h, formatCount(run.audit.disagreements).c_str(), formatCount(run.audit.audited).c_str(),
                     options.n, formatCount(run.audit.firstIndex + 1).c_str(), r[0], r[1], r[2], r[3]);
        return kInternalErrorStatus;
    }
    record.audited = run.earlierAudited + run.audit.audited;
    record.auditDisagreements = run.audit.disagreements;
    bool checkStopped = false;
    switch (outcome.verdict) {
        case SearchVerdict::found: {
            const CheckOutcome check = recordFoundSet(record, list, layer, outcome.position, style);
            if (check == CheckOutcome::fails && saved.found) {
                return refuse("checkpoint " + shownInput(options.checkpoint) + " is damaged (its generating set does not generate "
                              "Eq(" + std::to_string(options.n) + ") when closed independently); it is left as it is");
            }
            if (check == CheckOutcome::fails) {
                std::fprintf(stderr,
                             "quartex-batch: internal error: the set found for n = %d h = %d (ranks %d,%d,%d,%d) does "
                             "not generate Eq(%d) when closed independently; no answer is given\n",
                             record.n, record.h, record.ranks[0], record.ranks[1], record.ranks[2], record.ranks[3],
                             record.n);
                return kInternalErrorStatus;
            }
            checkStopped = check == CheckOutcome::stopped;
            // A certificate only for a checked set: an unchecked one is no answer.
            if (!checkStopped && !options.certificate.empty()) {
                const std::string file = options.heights.size() > 1
                                             ? certificateFileFor(options.certificate, "h" + std::to_string(h))
                                             : options.certificate;
                if (list.count >= kPhaseShownFrom) {
                    announcePhase(style, "n = " + std::to_string(options.n) + " h = " + std::to_string(h) +
                                             ": writing the certificate " + shownInput(file));
                }
                const int status = issueCertificate(list, record.ranks, file, record.certificate, options.notation);
                if (status != kAnsweredStatus) return status;
            }
            break;
        }
        case SearchVerdict::none:
            record.verdict = "NO";
            break;
        case SearchVerdict::stopped:
            record.verdict = "INTERRUPTED";
            break;
        case SearchVerdict::badStart:
            std::fputs("quartex-batch: internal error: the search refused its start\n", stderr);
            return kInternalErrorStatus;
    }
    settleCheckpoint(run.checkpoint, outcome, layer, record.audited);
    if (!options.checkpoint.empty() && !finished) saveCheckpoint(run, record.seconds);
    if (options.format == RecordFormat::tsv && !headerWritten &&
        !writeRecordLine(searchHeader(!options.certificate.empty()))) {
        return kOutputFailureStatus;
    }
    headerWritten = true;
    if (!writeRecordLine(formatRecord(record, options.format, options.notation))) return kOutputFailureStatus;
    if (checkStopped) {
        std::fprintf(stderr,
                     "quartex-batch: interrupted at n = %d h = %d during the independent check of the set found at "
                     "trial %s: the set is not yet checked and is no answer%s\n",
                     options.n, h, formatCount(record.trial).c_str(),
                     options.checkpoint.empty() || !run.lastWriteHeld
                         ? checkpointStopNote(!options.checkpoint.empty(), false, run.writtenRejected).c_str()
                         : "; the checkpoint holds it, to be checked on the next run");
        return interruptedStatus();
    }
    if (outcome.verdict == SearchVerdict::found && !options.drawFile.empty()) {
        WideWord found[4];
        for (int q = 0; q < 4; ++q) found[q] = list.words[static_cast<std::size_t>(record.ranks[q])];
        const std::string path =
            options.heights.size() == 1 ? options.drawFile : drawFileForHeight(options.drawFile, h);
        if (!drawSetToFile(path, options.n, found, options.picture)) return kOutputFailureStatus;
    }
    if (outcome.verdict == SearchVerdict::stopped) {
        std::fprintf(stderr, "quartex-batch: interrupted at n = %d h = %d after %s of %s candidates%s\n", options.n,
                     h, formatCount(outcome.rejected).c_str(), formatCount(record.candidates).c_str(),
                     checkpointStopNote(!options.checkpoint.empty(), run.lastWriteHeld, run.writtenRejected).c_str());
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
    if (!buildList(options.n, *list, style, nullptr)) return kInternalErrorStatus;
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

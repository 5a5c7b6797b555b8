// quartex-batch's generates by the list-free path: the sets read from the
// command line or a sets file, each answered (free_set.h), its record on
// standard output and its certificate or witness file, and the message of a
// stop.
#include "free_command.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include "certificate_file.h"
#include "file_replace.h"
#include "free_set.h"
#include "interrupt.h"
#include "partition_text.h"
#include "quoting.h"
#include "set_input.h"
#include "status.h"

namespace {

// Gives the message one line on standard error and returns the usage status, so that
// runFreeGenerationCommand can check and leave in one statement.
int refuse(const std::string& message) {
    std::fprintf(stderr, "quartex-batch: %s\n", message.c_str());
    return kUsageStatus;
}

// The next set of the stream, as the list path reads it (readSetLine).
SetLine readNextSet(std::istream& in, const std::string& name, int n, long long& number, FreeSet& set,
                    std::string& message) {
    // A line splits into its pieces first and is parsed for n second. A fault in either step comes
    // back as bad with message filled, so the caller needs only one test; the end of the input
    // passes through unchanged.
    std::vector<std::string> pieces;
    std::string where;
    const SetLine line = readSetLine(in, name, number, pieces, where, message);
    if (line != SetLine::set) return line;
    return parseFreeSet(n, pieces.data(), where, set, message) ? SetLine::set : SetLine::bad;
}

// Writes a certificate or witness file; as for the list path's
// certificates, only a regular file (or a new one) is written, so that a
// fifo cannot hold the run.
bool writeFile(const std::string& path, const std::string& text, const char* what) {
    const std::string kind = notRegularFault(path);
    if (!kind.empty()) {
        std::fprintf(stderr, "quartex-batch: cannot write the %s %s: it %s\n", what, shownInput(path).c_str(),
                     kind.c_str());
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out << text;
    // Closing here flushes the buffer, so a write that fails only at that point, as on a full
    // disk, still sets the stream's fail state and is caught by the test below.
    if (out) out.close();
    if (!out) {
        std::fprintf(stderr, "quartex-batch: cannot write the %s %s: %s\n", what, shownInput(path).c_str(),
                     errno != 0 ? std::strerror(errno) : "write failed");
        return false;
    }
    return true;
}


// No exit status: callers must turn it into interruptedStatus() and never return it themselves.
constexpr int kSetStopped = -1;

// Answers one set as answerSet of commands.cpp does, by the list-free path.
int answerFreeSet(const GenerationOptions& options, FreeStore& store, const FreeSet& set, long long setNumber,
                  bool& headerWritten) {
    FreeSetAnswer answer;
    // The address of stopRequested lets a signal end the work in the middle of a set. The two
    // booleans ask for the certificate and witness texts only when a file was named for them.
    answerFreeLabels(options.n, set, options.seconds, options.memory, &stopRequested, !options.certificate.empty(),
                     !options.witness.empty(), store, answer);
    // Leaves before any file, header or record is written, so a stopped set leaves no trace in the
    // output.
    if (answer.stopped) return kSetStopped;
    if (!answer.fault.empty()) {
        std::fprintf(stderr, "quartex-batch: internal error: %s; no answer is given\n", answer.fault.c_str());
        return kInternalErrorStatus;
    }
    FreeGenerationRecord& record = answer.record;
    const std::string tag = "s" + std::to_string(setNumber);
    // The files come before the record: a record names a file only once it is written in full, and
    // a failed write ends the run without that record. Number 0 is the set of the command line,
    // which keeps the name as given; set 3 of a sets file gets the tag s3.
    if (!answer.certificateText.empty()) {
        const std::string file = setNumber > 0 ? certificateFileFor(options.certificate, tag) : options.certificate;
        if (!writeFile(file, answer.certificateText, "certificate")) return kOutputFailureStatus;
        record.certificate.file = file;
    }
    if (!answer.witnessText.empty()) {
        const std::string file = setNumber > 0 ? certificateFileFor(options.witness, tag) : options.witness;
        if (!writeFile(file, answer.witnessText, "witness")) return kOutputFailureStatus;
        record.witness = file;
    }
    if (options.format == RecordFormat::tsv && !headerWritten &&
        !writeRecordLine(freeGenerationHeader(record.certificate.asked, record.witnessAsked))) {
        return kOutputFailureStatus;
    }
    headerWritten = true;
    if (!writeRecordLine(formatRecord(record, options.format, options.notation))) return kOutputFailureStatus;
    return kAnsweredStatus;
}

}  // namespace

bool usesFreePath(const GenerationOptions& options) {
    // Seconds above 0 can only mean that --seconds was given, since main.cpp accepts none below
    // 0.001. A certificate alone does not choose this path.
    return options.free || options.n > kEngineMaxN || options.seconds > 0 || options.memoryGiven || !options.witness.empty();
}

int runFreeGenerationCommand(const GenerationOptions& options) {
    if (options.n < kFreeMinN || options.n > kFreeMaxN) {
        return refuse("the list-free path of generates takes N from " + std::to_string(kFreeMinN) + " to " +
                      std::to_string(kFreeMaxN) + ", not " + std::to_string(options.n));
    }
    if (!options.setsFile.empty() && !options.partitions.empty()) {
        return refuse("give the four partitions or --sets, not both");
    }
    if (!options.drawFile.empty()) return refuse("--draw draws sets of up to " + std::to_string(kEngineMaxN) + " elements by the list; leave it out here");
    if (options.setsFile.empty() && options.partitions.size() != 4) {
        return refuse("generates needs four partitions (or --sets FILE), not " +
                      std::to_string(options.partitions.size()));
    }
    // Declared here because in may point to it for the whole loop; in stays null when the set
    // comes from the command line.
    std::ifstream file;
    std::istream* in = nullptr;
    std::string name;
    if (!options.setsFile.empty()) {
        const std::string fault = openSetsInput(options.setsFile, options.standardInputClosed, file, in, name);
        if (!fault.empty()) return refuse(fault);
    }
    const auto store = std::make_unique<FreeStore>();
    bool headerWritten = false;
    std::string message;
    FreeSet set;
    if (in == nullptr) {
        // parseFreeSet gets a bare pointer without a count; the check for exactly four partitions
        // above is what makes this call valid.
        if (!parseFreeSet(options.n, options.partitions.data(), "", set, message)) return refuse(message);
        const int status = answerFreeSet(options, *store, set, 0, headerWritten);
        if (status == kSetStopped) {
            std::fputs("quartex-batch: interrupted before the set was closed; no record is written for it\n", stderr);
            return interruptedStatus();
        }
        return status;
    }
    long long number = 0;
    long long sets = 0;
    long long answeredThrough = 0;
    for (;;) {
        if (stopRequested.load()) break;
        const SetLine next = readNextSet(*in, name, options.n, number, set, message);
        // Asked again because a signal may come while the read waits; whatever was read is then
        // dropped and the run ends as interrupted, not as a bad line or a normal end.
        if (stopRequested.load()) break;
        if (next == SetLine::bad) return refuse(message);
        if (next == SetLine::end) {
            // An input without a single set still gives tsv readers their header row. There is no
            // record to take the columns from, so the options decide them.
            if (options.format == RecordFormat::tsv && !headerWritten &&
                !writeRecordLine(freeGenerationHeader(!options.certificate.empty(), !options.witness.empty()))) {
                return kOutputFailureStatus;
            }
            return kAnsweredStatus;
        }
        const int status = answerFreeSet(options, *store, set, ++sets, headerWritten);
        if (status == kSetStopped) break;
        if (status != kAnsweredStatus) return status;
        // Moves on only after the set's record is written, so the message below never claims a
        // line whose set was cut short.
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

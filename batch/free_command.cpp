/*
 * Decides without the list of partitions whether four partitions generate Eq(n), for one set given
 * as options or for a stream of sets. Each set is parsed into labels, decided by decideFree within
 * the time and memory limits, and turned into a record. A YES or NO is reported only after its
 * certificate or witness has passed a check, and the files are written before the record that
 * names them. One FreeStore serves the whole run, and the certificate or the listed closure is
 * taken from it before the next set is decided. An interrupted set gets no record.
 */
#include "free_command.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "certificate_file.h"
#include "file_replace.h"
#include "free_check.h"
#include "interrupt.h"
#include "partition_text.h"
#include "quoting.h"
#include "set_input.h"
#include "status.h"

namespace {

// Prints the reason and hands back the usage status, so that a caller can refuse and return in one
// statement.
int refuse(const std::string& message) {
    std::fprintf(stderr, "quartex-batch: %s\n", message.c_str());
    return kUsageStatus;
}

// Keeps empty pieces, so that the caller's count shows a stray semicolon: "a;b;c;d;" gives five
// pieces, not four.
std::vector<std::string> splitAtSemicolons(const std::string& line) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t semicolon = line.find(';', start);
        std::string piece = line.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start);
        // For a piece of blanks alone the search finds nothing and the erase empties it; the next
        // line then erases from position 0 of an empty string, which is allowed.
        piece.erase(0, piece.find_first_not_of(" \t"));
        piece.erase(piece.find_last_not_of(" \t") + 1);
        pieces.push_back(piece);
        if (semicolon == std::string::npos) return pieces;
        start = semicolon + 1;
    }
}

// What one read gave: a set, the end of the input, or a fault described in the message.
enum class SetLine { set, end, bad };

// The next set of the stream, as the list path reads it (commands.cpp).
SetLine readNextSet(std::istream& in, const std::string& name, int n, long long& number, FreeSet& set,
                    std::string& message) {
    std::string line;
    while (std::getline(in, line)) {
        // Every line counts, skipped ones too, and the number carries over from call to call, so
        // messages name the line as an editor shows it.
        ++number;
        // getline removes only the line feed; with CRLF line ends the carriage return would
        // otherwise stay on the fourth partition.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t first = line.find_first_not_of(" \t");
        // Blank lines and comment lines are passed over; a comment may be indented.
        if (first == std::string::npos || line[first] == '#') continue;
        const std::string where = name + ":" + std::to_string(number) + ": ";
        const std::vector<std::string> pieces = splitAtSemicolons(line);
        if (pieces.size() != 4) {
            message = where + "a set is four partitions separated by \" ; \", this line holds " +
                      std::to_string(pieces.size());
            return SetLine::bad;
        }
        return parseFreeSet(n, pieces.data(), where, set, message) ? SetLine::set : SetLine::bad;
    }
    // getline fails alike at the end and on a read error. Without this test a broken input would
    // pass for a complete one.
    if (in.bad()) {
        message = "cannot read " + name;
        return SetLine::bad;
    }
    return SetLine::end;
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
    // Closing by hand flushes what is still buffered, so a write that fails only now shows in the
    // stream's state; the destructor would hide it.
    if (out) out.close();
    if (!out) {
        std::fprintf(stderr, "quartex-batch: cannot write the %s %s: %s\n", what, shownInput(path).c_str(),
                     errno != 0 ? std::strerror(errno) : "write failed");
        return false;
    }
    return true;
}

// Copies the first n labels of each partition into the form that the certificate and witness
// checks take.
std::vector<PlainPartition> plainOf(const FreeSet& set, int n) {
    std::vector<PlainPartition> four;
    for (int q = 0; q < 4; ++q) four.emplace_back(set.labels[q], set.labels[q] + n);
    return four;
}

// An inner result, not an exit status: the caller must test for it and return interruptedStatus()
// instead.
constexpr int kSetStopped = -1;

// Answers one set as answerSet of commands.cpp does, by the list-free path.
int answerFreeSet(const GenerationOptions& options, FreeStore& store, const FreeSet& set, long long setNumber,
                  bool& headerWritten) {
    FreeSetAnswer answer;
    answerFreeLabels(options.n, set, options.seconds, options.memory, &stopRequested, !options.certificate.empty(),
                     !options.witness.empty(), store, answer);
    // Leaves before any file or record is written, so an interrupted set leaves no output.
    if (answer.stopped) return kSetStopped;
    if (!answer.fault.empty()) {
        std::fprintf(stderr, "quartex-batch: internal error: %s; no answer is given\n", answer.fault.c_str());
        return kInternalErrorStatus;
    }
    FreeGenerationRecord& record = answer.record;
    const std::string tag = "s" + std::to_string(setNumber);
    if (!answer.certificateText.empty()) {
        // Set number 0 stands for the single set of the command line and keeps the path as given.
        // Sets of a stream count from 1, and the third passes the tag s3, so that each has a file
        // name of its own.
        const std::string file = setNumber > 0 ? certificateFileFor(options.certificate, tag) : options.certificate;
        // A failed write returns here, before the record, so no record names a file that could not
        // be written.
        if (!writeFile(file, answer.certificateText, "certificate")) return kOutputFailureStatus;
        record.certificate.file = file;
    }
    if (!answer.witnessText.empty()) {
        const std::string file = setNumber > 0 ? certificateFileFor(options.witness, tag) : options.witness;
        if (!writeFile(file, answer.witnessText, "witness")) return kOutputFailureStatus;
        record.witness = file;
    }
    // The header waits for the first answer, so a run that fails earlier puts nothing on standard
    // output. JSON sets the flag below too, which does no harm, as only TSV tests it.
    if (options.format == RecordFormat::tsv && !headerWritten &&
        !writeRecordLine(freeGenerationHeader(record.certificate.asked, record.witnessAsked))) {
        return kOutputFailureStatus;
    }
    headerWritten = true;
    if (!writeRecordLine(formatRecord(record, options.format, options.notation))) return kOutputFailureStatus;
    return kAnsweredStatus;
}

}  // namespace

// Parses the four texts in order and compares each with those before it. On false the message is
// ready to print, beginning with where, and set may be partly filled.
bool parseFreeSet(int n, const std::string* texts, const std::string& where, FreeSet& set, std::string& message) {
    for (int q = 0; q < 4; ++q) {
        std::string reason;
        if (!parsePartitionLabels(texts[q], n, set.labels[q], reason)) {
            message = where + quotedInput(texts[q]) + " is not a partition of {1,...," + std::to_string(n) + "}: " + reason;
            return false;
        }
        // The text is made anew from the labels, so records show one spelling however the input
        // wrote the partition.
        set.text[q] = freePartitionText(set.labels[q], n);
        for (int p = 0; p < q; ++p) {
            // Labels are compared, not texts, so the same partition written in two ways is still
            // found. This counts on the parser giving equal partitions equal labels.
            if (std::memcmp(set.labels[p], set.labels[q], static_cast<std::size_t>(n)) == 0) {
                message = where + quotedInput(texts[p]) + " and " + quotedInput(texts[q]) +
                          " are the same partition; X must hold four different ones";
                return false;
            }
        }
    }
    return true;
}

// Decides one set and fills out, with three outcomes for the caller to tell apart in this order:
// stopped (nothing else is filled), fault (the record must not be used), or a finished record. It
// writes no file itself; the certificate and witness texts are returned for the caller to store.
void answerFreeLabels(int n, const FreeSet& set, double seconds, std::int64_t memory, const std::atomic<bool>* stop,
                      bool wantCertificate, bool wantWitness, FreeStore& store, FreeSetAnswer& out) {
    FreeSettings settings = defaultFreeSettings();
    settings.budget.memoryBytes = memory;
    settings.budget.stop = stop;
    const auto start = std::chrono::steady_clock::now();
    // Zero or less sets no deadline here. The clock starts before the decision, and the same start
    // gives the record's seconds.
    if (seconds > 0) {
        settings.budget.timed = true;
        settings.budget.deadline =
            start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    }
    const Label* four[4] = {set.labels[0], set.labels[1], set.labels[2], set.labels[3]};
    const FreeAnswer answer = decideFree(store, n, four, settings);
    out = FreeSetAnswer{};
    // An interrupted decision is no answer, while an unknown one is: it goes on and gets a record
    // that names the budget that ran out.
    out.stopped = answer.verdict == FreeVerdict::interrupted;
    if (out.stopped) return;

    FreeGenerationRecord& record = out.record;
    record.n = n;
    for (int q = 0; q < 4; ++q) record.set[q] = set.text[q];
    // The defaults fit an unknown verdict. YES and NO replace generates below, and only a listed
    // closure gives a size.
    record.size = -1;
    record.generates = "unknown";
    record.certificate.asked = wantCertificate;
    record.verdict = freeVerdictName(answer.verdict);
    record.method = freeMethodName(answer.method);
    record.members = answer.members;
    record.operations = answer.pairOperations;
    // An unknown verdict without a budget stop is reported as "witness"; for YES and NO the field
    // stays empty.
    record.budget = answer.verdict == FreeVerdict::unknown
                        ? (answer.stop == FreeStop::none ? "witness" : freeStopName(answer.stop))
                        : "";
    record.peakBytes = answer.peakBytes;
    record.witnessAsked = wantWitness;
    const std::vector<PlainPartition> plain = plainOf(set, n);

    if (answer.verdict == FreeVerdict::yes) {
        // The certificate is built and checked for every YES, even when none was asked for, since
        // the check must pass before the record says true. Only the text depends on
        // wantCertificate.
        FreeCertificate certificate;
        freeCertificate(store, answer, certificate);
        const std::string fault = checkFreeCertificate(plain, certificate);
        if (!fault.empty()) {
            out.fault = "the certificate of a YES of n = " + std::to_string(n) + " fails its check (" + fault + ")";
            return;
        }
        record.generates = "true";
        record.certificate.steps = static_cast<std::int32_t>(certificate.steps.size());
        record.certificate.depth = certificate.depth;
        if (wantCertificate) out.certificateText = freeCertificateText(certificate, four);
    } else if (answer.verdict == FreeVerdict::no) {
        std::vector<PlainPartition> listed;
        std::vector<std::vector<Label>> members;
        // Only this kind of witness needs the members of the closure. They are copied out of the
        // store twice, once for the check and once for the text; for the other kinds both lists
        // stay empty.
        if (answer.witness.kind == FreeWitnessKind::closure) {
            for (std::uint32_t m = 0; m < store.count; ++m) {
                const Label* p = memberLabels(store, m);
                members.emplace_back(p, p + n);
                listed.emplace_back(p, p + n);
            }
            record.size = store.count;
        }
        const std::string fault = checkFreeWitness(plain, answer.witness, listed);
        if (!fault.empty()) {
            out.fault = "the witness of a NO of n = " + std::to_string(n) + " fails its check (" + fault + ")";
            return;
        }
        record.generates = "false";
        if (wantWitness) out.witnessText = freeWitnessText(answer.witness, n, four, members);
    }
    // The time covers the decision, the check and the making of the texts, but not the writing of
    // files, which the caller does later.
    record.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One condition is enough: a size above kEngineMaxN, a time or memory limit, or a witness file
// picks this path even when options.free is not set.
bool usesFreePath(const GenerationOptions& options) {
    return options.free || options.n > kEngineMaxN || options.seconds > 0 || options.memoryGiven || !options.witness.empty();
}

// Writes the blocks in label order, elements counted from 1 and each block closed by 0. Labels
// 0,1,0 for n = 3 give "1 3 0 2 0".
std::string freePartitionText(const Label* labels, int n) {
    std::string text;
    for (int b = 0; b < n; ++b) {
        bool any = false;
        for (int x = 0; x < n; ++x) {
            if (labels[x] != b) continue;
            text += (text.empty() ? "" : " ") + std::to_string(x + 1);
            any = true;
        }
        // Labels run from 0 without gaps, so the first unused one ends the text. With a gap, later
        // blocks would be lost.
        if (!any) break;
        text += " 0";
    }
    return text;
}

namespace {

// Nodes 0 to 3 are the given partitions a to d and node 4 is the first step, t1; so step k of the
// vector is node k + 4 and is called t(k + 1).
std::string nodeName(std::int32_t node) {
    if (node < 4) return std::string(1, static_cast<char>('a' + node));
    return "t" + std::to_string(node - 3);
}

// What the term writer needs: the certificate, which it does not own, and for each node, the four
// given ones included, how often steps and atoms refer to it.
struct Terms {
    const FreeCertificate* certificate;
    std::vector<std::int32_t> uses;
};

// A given partition always goes by its name, a step only when used more than once. Shared steps
// are thus not spelled out again at each use, which could make the terms grow very long.
bool named(const Terms& t, std::int32_t node) { return node < 4 || t.uses[static_cast<std::size_t>(node)] > 1; }

// Spells out a step, never a given partition, so node must be at least 4. Operands used once are
// put in brackets: with t1 = a v b used only in t2 = t1 ^ c, the term of t2 is "(a v b) ^ c". The
// recursion ends because a step uses only earlier nodes.
std::string termOf(const Terms& t, std::int32_t node) {
    const FreeStep& step = t.certificate->steps[static_cast<std::size_t>(node - 4)];
    const auto operand = [&](std::int32_t x) { return named(t, x) ? nodeName(x) : "(" + termOf(t, x) + ")"; };
    return operand(step.left) + (step.op == FreeOp::join ? " v " : " ^ ") + operand(step.right);
}

}  // namespace

// Writes the steps with their partitions first, then the same steps as terms. The uses must be
// counted in full before the first term, because named decides by them. four must hold a to d in
// the order the certificate's nodes 0 to 3 mean.
std::string freeCertificateText(const FreeCertificate& certificate, const Label* const* four) {
    const int n = certificate.n;
    Terms t{&certificate, std::vector<std::int32_t>(certificate.steps.size() + 4, 0)};
    for (const FreeStep& step : certificate.steps) {
        ++t.uses[static_cast<std::size_t>(step.left)];
        ++t.uses[static_cast<std::size_t>(step.right)];
    }
    for (const std::int32_t node : certificate.atomNode) {
        // A negative entry names no node and is not counted.
        if (node >= 0) ++t.uses[static_cast<std::size_t>(node)];
    }
    std::string text = "# quartex-batch certificate: a, b, c and d generate Eq(" + std::to_string(n) +
                       ").\n"
                       "# Each step t joins (v) or meets (^) two earlier names; after the colon, the\n"
                       "# partition it yields (each block's elements, then 0). The steps yield every\n"
                       "# atom (one block of two elements), and every partition is a join of atoms.\n"
                       "n " + std::to_string(n) + "\n";
    for (int g = 0; g < 4; ++g) text += nodeName(g) + " = " + freePartitionText(four[g], n) + "\n";
    for (std::size_t k = 0; k < certificate.steps.size(); ++k) {
        const FreeStep& step = certificate.steps[k];
        // The name comes from the place in the vector, so the steps must be written in their
        // stored order for the operands to have been defined above.
        text += nodeName(static_cast<std::int32_t>(k) + 4) + " = " + nodeName(step.left) +
                (step.op == FreeOp::join ? " v " : " ^ ") + nodeName(step.right) + " : " +
                freePartitionText(step.result.data(), n) + "\n";
    }
    text += "# The steps used more than once, and the term of each atom {i, j}.\n";
    for (std::size_t k = 0; k < certificate.steps.size(); ++k) {
        const auto node = static_cast<std::int32_t>(k) + 4;
        if (named(t, node)) text += "term " + nodeName(node) + " = " + termOf(t, node) + "\n";
    }
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            // The node of atom {i, j} stands at i * n + j with i < j, counted from 0. For n = 5, i
            // = 1 and j = 3 it is entry 8, written as "atom 2 4".
            const std::int32_t node = certificate.atomNode[static_cast<std::size_t>(i * n + j)];
            // A shared step has its own term line above, so its name is enough here; a step used
            // only for this atom is spelled out.
            text += "atom " + std::to_string(i + 1) + " " + std::to_string(j + 1) + " = " +
                    (named(t, node) ? nodeName(node) : termOf(t, node)) + "\n";
        }
    }
    text += "# " + std::to_string(certificate.steps.size()) + " steps, depth " + std::to_string(certificate.depth) +
            "\n";
    return text;
}

// Writes the four partitions, then one kind line with what that kind needs. Elements are stored
// from 0 and written from 1. members is read only for a closure and may be empty for the others.
std::string freeWitnessText(const FreeWitness& witness, int n, const Label* const* four,
                            const std::vector<std::vector<Label>>& members) {
    std::string text = "# quartex-batch witness: a, b, c and d lie in a proper sublattice of Eq(" + std::to_string(n) +
                       "), so they do not\n"
                       "# generate it; check with scripts/check-witness.py.\n"
                       "n " + std::to_string(n) + "\n";
    for (int g = 0; g < 4; ++g) {
        text += std::string(1, static_cast<char>('a' + g)) + " = " + freePartitionText(four[g], n) + "\n";
    }
    switch (witness.kind) {
        case FreeWitnessKind::join:
            text += "# the join of a, b, c and d is not the top: every partition below it\n";
            text += "kind join\n";
            break;
        case FreeWitnessKind::pair:
            text += "# x and y share a block in each: the partitions with x ~ y\n";
            text += "kind pair " + std::to_string(witness.x + 1) + " " + std::to_string(witness.y + 1) + "\n";
            break;
        case FreeWitnessKind::anchored:
            text += "# x is alone or with y in each: the partitions where it is so\n";
            text += "kind anchored " + std::to_string(witness.x + 1) + " " + std::to_string(witness.y + 1) + "\n";
            break;
        case FreeWitnessKind::map: {
            text += "# a map, neither the identity nor constant, that sends each block into a block\n";
            text += "kind map";
            // The images of 1 to n in order: a stored map 0,0,2 is written as "1 1 3".
            for (int x = 0; x < n; ++x) text += " " + std::to_string(witness.map[x] + 1);
            text += "\n";
            break;
        }
        case FreeWitnessKind::split: {
            text += "# the join of the named members is not the top, the meet of the others not the\n"
                    "# bottom: every partition below the one or above the other\n";
            text += "kind split";
            for (int q = 0; q < 4; ++q) {
                // Bit q of part stands for the partition with letter q, so part 5 (bits 0 and 2)
                // names a and c.
                if ((witness.part >> q) & 1) text += std::string(" ") + static_cast<char>('a' + q);
            }
            text += "\n";
            break;
        }
        case FreeWitnessKind::closure:
            text += "# the sublattice generated, listed: closed, and without some atom\n";
            text += "kind closure " + std::to_string(members.size()) + "\n";
            for (const std::vector<Label>& m : members) text += "member " + freePartitionText(m.data(), n) + "\n";
            break;
        case FreeWitnessKind::none:
            break;
    }
    return text;
}

// Checks the options first, then answers either the one set of the command line or a stream, set
// by set, until its end, a fault or an interrupt. Records already written stay valid when a later
// set ends the run.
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
    // No stream was opened, so the four partitions come from the options; the count was checked
    // above, which makes reading four from the vector sound.
    if (in == nullptr) {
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
        // Tested again because a stop may come while the read waits. It then wins over what the
        // read returned, so a line cut short is not reported as a bad set.
        if (stopRequested.load()) break;
        if (next == SetLine::bad) return refuse(message);
        if (next == SetLine::end) {
            // An input without sets still gets its header row in TSV. There is no record to ask
            // for the optional columns, so they follow from the options, as they do for the
            // records.
            if (options.format == RecordFormat::tsv && !headerWritten &&
                !writeRecordLine(freeGenerationHeader(!options.certificate.empty(), !options.witness.empty()))) {
                return kOutputFailureStatus;
            }
            return kAnsweredStatus;
        }
        const int status = answerFreeSet(options, *store, set, ++sets, headerWritten);
        if (status == kSetStopped) break;
        if (status != kAnsweredStatus) return status;
        // Moved on only once the record is out, so the message below never claims a set that was
        // not answered.
        answeredThrough = number;
    }
    // Line numbers start at 1, so 0 can only mean that no set was answered.
    if (answeredThrough == 0) {
        std::fprintf(stderr, "quartex-batch: interrupted before the first set of %s was answered\n", name.c_str());
    } else {
        std::fprintf(stderr, "quartex-batch: interrupted; the records written answer the sets of %s up to line %lld\n",
                     name.c_str(), answeredThrough);
    }
    return interruptedStatus();
}

/*
 * Takes one set of four partitions from its texts to a checked answer and to the texts that can be
 * written for it. parseFreeSet fills the label arrays that everything after it reads.
 * answerFreeLabels hands them to decideFree, then turns what the decision left in the store into a
 * certificate or a witness and has that checked against plain copies of the same labels. The text
 * functions come last: they number elements from 1 where the labels are indexed from 0.
 */
#include "free_set.h"

#include <chrono>

#include "certificate_file.h"
#include "elapsed.h"
#include "free_check.h"
#include "partition_text.h"
#include "quoting.h"

namespace {

// Copies just the first n labels of each array: the arrays have a fixed length, and what lies past
// n is no part of the partition.
std::vector<PlainPartition> plainOf(const FreeSet& set, int n) {
    std::vector<PlainPartition> four;
    for (int q = 0; q < 4; ++q) four.emplace_back(set.labels[q], set.labels[q] + n);
    return four;
}

}  // namespace

// On failure message is set and set stays partly filled, so a caller may use set only after true.
bool parseFreeSet(int n, const std::string* texts, const std::string& where, FreeSet& set, std::string& message) {
    for (int q = 0; q < 4; ++q) {
        std::string reason;
        if (!parsePartitionLabels(texts[q], n, set.labels[q], reason)) {
            message = where + quotedInput(texts[q]) + " is not a partition of {1,...," + std::to_string(n) + "}: " + reason;
            return false;
        }
        set.text[q] = freePartitionText(set.labels[q], n);
        for (int p = 0; p < q; ++p) {
            // The length counts bytes, so it covers the n labels as long as a Label takes one
            // byte. The labels are compared, not the texts, so two spellings that parse to the
            // same labels are refused as one partition; the message quotes both as they were
            // typed.
            if (std::memcmp(set.labels[p], set.labels[q], static_cast<std::size_t>(n)) == 0) {
                message = where + quotedInput(texts[p]) + " and " + quotedInput(texts[q]) +
                          " are the same partition; X must hold four different ones";
                return false;
            }
        }
    }
    return true;
}

void answerFreeLabels(int n, const FreeSet& set, double seconds, std::int64_t memory, const std::atomic<bool>* stop,
                      bool wantCertificate, bool wantWitness, FreeStore& store, FreeSetAnswer& out) {
    FreeSettings settings = defaultFreeSettings();
    settings.budget.memoryBytes = memory;
    settings.budget.stop = stop;
    const auto start = std::chrono::steady_clock::now();
    // With seconds at 0 or below no deadline is set, and memory and the stop flag remain as the
    // limits given here.
    if (seconds > 0) {
        settings.budget.timed = true;
        settings.budget.deadline =
            start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    }
    const Label* four[4] = {set.labels[0], set.labels[1], set.labels[2], set.labels[3]};
    const FreeAnswer answer = decideFree(store, n, four, settings);
    // Clears what an earlier set left in out, so a stopped answer carries an empty record and no
    // texts.
    out = FreeSetAnswer{};
    out.stopped = answer.verdict == FreeVerdict::interrupted;
    if (out.stopped) return;

    FreeGenerationRecord& record = out.record;
    record.n = n;
    for (int q = 0; q < 4; ++q) record.set[q] = set.text[q];
    // The size stays -1 unless a closure witness lists the whole sublattice, and "unknown" stays
    // unless a YES or a NO passes its check below.
    record.size = -1;
    record.generates = "unknown";
    record.certificate.asked = wantCertificate;
    record.verdict = freeVerdictName(answer.verdict);
    record.method = freeMethodName(answer.method);
    record.members = answer.members;
    record.operations = answer.pairOperations;
    // An undecided answer names the limit that ended it, or "witness" when the decision reports no
    // such limit; a YES or a NO leaves this empty.
    record.budget = answer.verdict == FreeVerdict::unknown
                        ? (answer.stop == FreeStop::none ? "witness" : freeStopName(answer.stop))
                        : "";
    record.peakBytes = answer.peakBytes;
    record.witnessAsked = wantWitness;
    const std::vector<PlainPartition> plain = plainOf(set, n);

    if (answer.verdict == FreeVerdict::yes) {
        FreeCertificate certificate;
        // Built from the store as decideFree left it, so this must come before the store is used
        // for another set.
        freeCertificate(store, answer, certificate);
        const std::string fault = checkFreeCertificate(plain, certificate);
        // Returns before generates is set to "true", so a certificate that fails its check leaves
        // the record at "unknown" beside the fault.
        if (!fault.empty()) {
            out.fault = "the certificate of a YES of n = " + std::to_string(n) + " fails its check (" + fault + ")";
            return;
        }
        record.generates = "true";
        record.certificate.steps = static_cast<std::int32_t>(certificate.steps.size());
        record.certificate.depth = certificate.depth;
        if (wantCertificate) out.certificateText = freeCertificateText(certificate, four);
    } else if (answer.verdict == FreeVerdict::no) {
        // The same partitions in two forms, one for the checker and one for the text. Both stay
        // empty unless the witness is a closure, the one kind that needs its members listed.
        std::vector<PlainPartition> listed;
        std::vector<std::vector<Label>> members;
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
    // Taken last, so the seconds cover the decision, the check and the making of the texts.
    record.seconds = secondsSince(start);
}

// Goes through the labels in rising order and ends each block with 0: labels 0 0 1 give "1 2 0 3
// 0". The labels in use must run from 0 without a gap, since the first one that no element has
// ends the text and later blocks would be lost.
std::string freePartitionText(const Label* labels, int n) {
    std::string text;
    for (int b = 0; b < n; ++b) {
        bool any = false;
        for (int x = 0; x < n; ++x) {
            if (labels[x] != b) continue;
            text += (text.empty() ? "" : " ") + std::to_string(x + 1);
            any = true;
        }
        if (!any) break;
        text += " 0";
    }
    return text;
}

std::string freeCertificateText(const FreeCertificate& certificate, const Label* const* four) {
    const int n = certificate.n;
    CertificateLines lines{n, {}, {}, {}, certificate.atomNode, certificate.depth};
    for (int g = 0; g < 4; ++g) lines.generators[g] = freePartitionText(four[g], n);
    for (const FreeStep& step : certificate.steps) {
        lines.steps.push_back(CertificateLine{step.left, step.right, step.op == FreeOp::join,
                                              freePartitionText(step.result.data(), n)});
    }
    return certificateLinesText(lines);
}

// For a witness of kind none the text ends after the four partitions, with no kind line. The
// members are read for the closure kind alone.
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
            for (int x = 0; x < n; ++x) text += " " + std::to_string(witness.map[x] + 1);
            text += "\n";
            break;
        }
        case FreeWitnessKind::split: {
            text += "# the join of the named members is not the top, the meet of the others not the\n"
                    "# bottom: every partition below the one or above the other\n";
            text += "kind split";
            for (int q = 0; q < 4; ++q) {
                // Bit q of part stands for the q-th of the four: part = 5 has bits 0 and 2 set and
                // gives "kind split a c".
                if ((witness.part >> q) & 1) text += std::string(" ") + static_cast<char>('a' + q);
            }
            text += "\n";
            break;
        }
        case FreeWitnessKind::closure:
            text += "# the sublattice generated, listed: closed, and without some atom\n";
            // The count goes ahead of the member lines, so a reader knows how many to expect.
            text += "kind closure " + std::to_string(members.size()) + "\n";
            for (const std::vector<Label>& m : members) text += "member " + freePartitionText(m.data(), n) + "\n";
            break;
        case FreeWitnessKind::none:
            break;
    }
    return text;
}

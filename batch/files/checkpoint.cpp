/*
 * Writes the state of a search as checksummed text, reads it back, and judges whether it belongs
 * to the search about to resume. A read goes through three gates in order: checkpointKindHolds
 * looks at the magic and format lines, parseCheckpoint at the checksum and the fields by
 * themselves, and checkpointFitsSearch at the fields against the prepared layer. What ties them
 * together is one rule: the rejected count must equal the number of candidates before the point,
 * with an extra part of a row when a set was found. settleCheckpoint brings a state to the end of
 * a search so that it meets that rule.
 */
#include "checkpoint.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "quoting.h"


namespace {

constexpr const char* kMagic = kSearchCheckpointMagic;

}  // namespace

namespace {

// C(m, 2) and the number of candidates (i, j, k, l) before (i, j, k, l0)
// inside one row of k: the fourth members k + 1 .. l0 - 1.
WideCount rowBefore(std::int32_t k, std::int32_t l) { return static_cast<WideCount>(l) - k - 1; }

}  // namespace

// Each fnv1a call continues from the sum of the one before, so the order and width of the fields
// are part of the result. Changing either gives other sums, and checkpoints already on disk would
// then be refused as written for another layer.
std::uint64_t layerChecksum(const BatchList& list, std::int32_t h, const EngineLayer& layer) {
    const std::int32_t n = list.n;
    const std::int32_t count = layer.L;
    const std::int32_t representatives = layer.R;
    std::uint64_t sum = fnv1a(&n, sizeof n);
    sum = fnv1a(&h, sizeof h, sum);
    sum = fnv1a(&count, sizeof count, sum);
    sum = fnv1a(&representatives, sizeof representatives, sum);
    // The first 2n + 1 bytes of a word hold the whole partition.
    for (std::int32_t q = 1; q <= count; ++q) {
        // Positions in the layer count from 1, so ranks[0] is not read. For n = 4, nine bytes of
        // each word enter the sum, and what lies behind them has no influence.
        const WideWord& word = list.words[static_cast<std::size_t>(layer.ranks[static_cast<std::size_t>(q)])];
        sum = fnv1a(word.at, static_cast<std::size_t>(2 * n + 1), sum);
    }
    return sum;
}

void writeCheckpointHeader(std::ostream& body, const char* magic, int format, std::int32_t n, std::int32_t h,
                           std::uint64_t layer) {
    body << magic << "\n";
    body << "format " << format << "\n";
    body << "n " << n << "\n";
    body << "h " << h << "\n";
    // parseCheckpoint takes exactly sixteen lower-case hex digits here, so leading zeros have to
    // be kept.
    body << "layer " << hex64(layer) << "\n";
}

// The newline is part of the comparison, so a longer first line that merely begins with the magic
// does not pass. Only the start of the text is judged: true does not mean that the rest is whole.
bool checkpointKindHolds(const std::string& text, const CheckpointKind& kind, std::string& reason) {
    const std::string magic = std::string(kind.magic) + "\n";
    if (text.rfind(magic, 0) != 0) {
        reason = text.rfind(std::string(kind.otherMagic) + "\n", 0) == 0 ? kind.ofTheOther : kind.notOne;
        return false;
    }
    // The format line comes before the checksum: a later format may sum its
    // lines differently, and is then of another format, not damaged.
    if (text.compare(magic.size(), 7, "format ") != 0) return true;
    const std::size_t lineEnd = text.find('\n', magic.size());
    const std::string version =
        text.substr(magic.size() + 7, lineEnd == std::string::npos ? std::string::npos : lineEnd - magic.size() - 7);
    // Versions are compared as text, so "04" or "4 " counts as another format. A search file with
    // "format 5" is refused with "checkpoint format 5; this program reads formats 1 to 4".
    for (int f = kind.oldest; f <= kind.newest; ++f) {
        if (version == std::to_string(f)) return true;
    }
    reason = "is of another format (" + std::string(kind.name) + " format " + version + "; this program reads " +
             (kind.oldest == kind.newest ? "format " + std::to_string(kind.newest)
                                         : "formats " + std::to_string(kind.oldest) + " to " + std::to_string(kind.newest)) +
             ")";
    return false;
}

bool checkpointFitsLayer(std::int32_t n, std::int32_t h, std::uint64_t layerSum, const BatchList& list,
                         std::int32_t height, const EngineLayer& layer, std::string& reason) {
    // The cheap comparison comes first and gives the more telling reason; the checksum below has
    // to walk the whole layer.
    if (n != list.n || h != height) {
        reason = "is a checkpoint of n = " + std::to_string(n) + " h = " + std::to_string(h) + ", not of n = " +
                 std::to_string(list.n) + " h = " + std::to_string(height);
        return false;
    }
    if (layerSum != layerChecksum(list, height, layer)) {
        reason = "was written for another layer of n = " + std::to_string(list.n) + " h = " + std::to_string(height) +
                 " (the layer's checksum differs)";
        return false;
    }
    return true;
}

// The lines stand in the order in which parseCheckpoint reads them. A line added, dropped or moved
// here needs the same change there and a new format number, or files already written stop being
// readable.
std::string checkpointText(const Checkpoint& c) {
    std::ostringstream body;
    writeCheckpointHeader(body, kMagic, kCheckpointFormat, c.n, c.h, c.layerChecksum);
    body << "point " << c.point.i << " " << c.point.j << " " << c.point.k << "\n";
    body << "rejected " << formatCount(c.rejected) << "\n";
    if (c.found) {
        body << "found " << c.position[0] << " " << c.position[1] << " " << c.position[2] << " " << c.position[3]
             << "\n";
    } else {
        body << "found none\n";
    }
    char seconds[32];
    // Seconds are kept to the millisecond. The largest value the parser accepts, 1e12, takes 17
    // characters and fits the buffer.
    std::snprintf(seconds, sizeof seconds, "%.3f", c.seconds);
    body << "seconds " << seconds << "\n";
    body << "decided_by";
    // Rule names are written beside their counts and compared on reading, in this order. Renaming,
    // adding or reordering rules therefore makes existing files of formats 2 and up unreadable.
    for (int q = 0; q < kDecisionRules; ++q) body << " " << decisionRuleName(q) << " " << formatCount(c.decidedBy.count[q]);
    body << "\n";
    body << "audited " << formatCount(c.audited) << "\n";
    body << "audit " << auditRuleText(c.audit) << "\n";
    return withChecksumLine(body.str());
}

// On false, c may already hold some of the values read, so a caller must not use it. The fields n
// and h are only read here; checkpointFitsLayer compares them with the list.
bool parseCheckpoint(const std::string& text, Checkpoint& c, std::string& reason) {
    const CheckpointKind kind{kMagic, kCountCheckpointMagic, "checkpoint", kOldestCheckpointFormat, kCheckpointFormat,
                              "is a checkpoint of count, not of search", "is not a quartex-batch checkpoint"};
    if (!checkpointKindHolds(text, kind, reason)) return false;
    std::string checked;
    if (!checksumHolds(text, checked, reason)) return false;
    std::istringstream in(checked);
    std::string line;
    std::getline(in, line);  // the magic line
    int format = 0;
    std::string layer;
    std::string found;
    std::string word;
    const auto damaged = [&reason](const std::string& why) {
        reason = "is damaged (" + why + ")";
        return false;
    };
    // From here on ok latches: after the first mismatch nothing more is read, and one message
    // covers all of these lines. Each step reads the word and its value first and compares the
    // word afterwards.
    bool ok = static_cast<bool>(in >> word >> format) && word == "format" &&
              format >= kOldestCheckpointFormat && format <= kCheckpointFormat;
    ok = ok && (in >> word >> c.n) && word == "n";
    ok = ok && (in >> word >> c.h) && word == "h";
    ok = ok && (in >> word >> layer) && word == "layer";
    ok = ok && (in >> word >> c.point.i >> c.point.j >> c.point.k) && word == "point";
    ok = ok && readCount(in >> word, c.rejected) && word == "rejected";
    ok = ok && (in >> word >> found) && word == "found";
    // The first item is read as a word because it is either "none" or a number. For "found 3 5 9
    // 12" the word "3" is converted by a stream of its own, and the other three come from in.
    if (ok && found == "none") {
        c.found = false;
    } else if (ok) {
        c.found = true;
        std::istringstream first(found);
        ok = static_cast<bool>(first >> c.position[0]) && (in >> c.position[1] >> c.position[2] >> c.position[3]);
    }
    ok = ok && (in >> word >> c.seconds) && word == "seconds";
    if (!ok) return damaged("its lines are not those of a checkpoint");
    // Each field in its range; the point, the found set and the layer are
    // checked against the layer (checkpointFitsSearch).
    if (layer.size() != 16 || layer.find_first_not_of("0123456789abcdef") != std::string::npos) {
        return damaged("its layer checksum is not sixteen hex digits");
    }
    // Sixteen hex digits are exactly 64 bits, so the conversion cannot overflow.
    c.layerChecksum = std::strtoull(layer.c_str(), nullptr, 16);
    if (c.rejected < 0) return damaged("its rejected count is below 0");
    // Written as a negated range so that a NaN, for which both comparisons are false, is refused
    // too.
    if (!(c.seconds >= 0 && c.seconds <= kLargestCheckpointSeconds)) return damaged("its seconds are out of range");
    c.decidedBy = DecidedBy{};
    if (format == kOldestCheckpointFormat) {
        // Booking the whole count under one rule keeps the split adding up to rejected, as it does
        // for later formats.
        c.decidedBy.count[ruleEarlierRun] = c.rejected;
    } else {
        ok = (in >> word) && word == "decided_by";
        WideCount sum = 0;
        bool sums = true;
        for (int q = 0; ok && q < kDecisionRules; ++q) {
            ok = readCount(in >> word, c.decidedBy.count[q]) && word == decisionRuleName(q);
            if (ok && c.decidedBy.count[q] < 0) {
                return damaged("its decided_by count " + std::string(decisionRuleName(q)) + " is below 0");
            }
            // Overflow is tracked apart from ok because it is a fault of the values, not of the
            // layout. Once an addition fails, sums stays false and the total is no longer
            // extended. Counts of 7 and 3 with the rest 0 pass only with a rejected count of 10.
            sums = sums && ok && addChecked(sum, c.decidedBy.count[q], sum);
        }
        if (!ok) return damaged("its lines are not those of a checkpoint");
        if (!sums || sum != c.rejected) return damaged("its decided_by counts do not add up to its rejected count");
    }
    c.audited = 0;
    if (format >= 3) {
        if (!(readCount(in >> word, c.audited) && word == "audited")) return damaged("its lines are not those of a checkpoint");
        if (c.audited < 0 || c.audited > c.rejected) {
            return damaged("its audited count is outside 0 to its rejected count");
        }
    }
    // The former default is filled in first and stays for formats 1 to 3; for format 4 the audit
    // line replaces it.
    c.auditKept = format >= 4;
    c.audit = formerDefaultAuditRule(c.n);
    if (format >= 4) {
        std::string kind;
        std::string value;
        // The rule is read as exactly two words and joined again by one blank, so auditRuleText
        // has to print it in that shape.
        if (!((in >> word >> kind >> value) && word == "audit")) return damaged("its lines are not those of a checkpoint");
        if (!parseAuditRule(kind + " " + value, c.audit)) return damaged("its audit rule is not one this program samples");
    }
    // Leftover words are refused, so a file cannot carry lines that its format does not have.
    if (in >> word) return damaged("its lines are not those of a checkpoint");
    return true;
}

bool pointHoldsRejected(const Checkpoint& c, const EngineLayer& layer) {
    return candidatesBefore(layer, c.point) == c.rejected;
}

bool checkpointFitsSearch(const Checkpoint& c, const BatchList& list, std::int32_t h, const EngineLayer& layer,
                          std::string& reason) {
    // The layer has to match first: positions and candidate counts mean nothing on another layer.
    if (!checkpointFitsLayer(c.n, c.h, c.layerChecksum, list, h, layer, reason)) return false;
    const WideCount before = candidatesBefore(layer, c.point);
    if (before < 0) {
        reason = "is damaged (its point is not a point of the layer)";
        return false;
    }
    if (!c.found) {
        // Without a found set the point alone fixes the count, so the two must agree exactly.
        if (c.rejected != before) {
            reason = "is damaged (its rejected count does not match its point)";
            return false;
        }
        return true;
    }
    // A found set (i, j, k, l) is committed with the point (i, j, k): the
    // candidates before it are those before the point and the fourth members
    // k + 1 .. l - 1 of its row.
    const std::int32_t* p = c.position;
    // The first member must be one of the R representatives at the head of the layer, the others
    // may stand anywhere up to L, and strict order rules out repeated members.
    const bool candidate =
        p[0] >= 1 && p[0] <= layer.R && p[0] < p[1] && p[1] < p[2] && p[2] < p[3] && p[3] <= layer.L;
    // For a found set 2 5 7 10 the point must be 2 5 7, and rejected must be the candidates before
    // that point plus 10 - 7 - 1 = 2, for the fourth members 8 and 9.
    if (!candidate || c.point.i != p[0] || c.point.j != p[1] || c.point.k != p[2] ||
        c.rejected != before + rowBefore(p[2], p[3])) {
        reason = "is damaged (its generating set does not match its point)";
        return false;
    }
    return true;
}

CheckpointFile readCheckpointFile(const std::string& path, Checkpoint& c, std::string& reason) {
    std::string text;
    // A checkpoint is a few hundred bytes.
    const CheckpointFile file = readSmallFile(path, 65536, text, reason);
    if (file != CheckpointFile::read) return file;
    return parseCheckpoint(text, c, reason) ? CheckpointFile::read : CheckpointFile::refused;
}

bool writeCheckpointFile(const std::string& path, const Checkpoint& c, std::string& error) {
    return replaceFileAtomically(path, checkpointText(c), error);
}

std::string checkpointLockFault(const std::string& path) {
    int held = -1;
    // The descriptor is dropped without being closed, which is what keeps the lock for the rest of
    // the process.
    return checkpointLockFault(path, held);
}

std::string checkpointLockFault(const std::string& path, int& held) {
    bool busy = false;
    std::string error;
    held = lockCheckpoint(path, busy, error);
    if (held >= 0) return "";
    // Only a lock file that cannot be created is a matter of the folder.
    const bool folder = error.rfind("cannot be written", 0) == 0 || error.rfind("cannot be locked", 0) == 0;
    return "checkpoint " + shownInput(path) + " " + error +
           (busy ? "; wait for that run to end, or give another FILE"
                 : folder ? "; give a FILE in a folder that can be written" : "");
}

std::string checkpointStopNote(bool asked, bool lastWriteHeld, WideCount written) {
    if (!asked) return "";
    if (lastWriteHeld) return "; the checkpoint holds the place to resume from";
    // Zero is a real count, of a file written before any candidate was decided; only a negative
    // value means that there is no file.
    if (written < 0) return "; no checkpoint could be written: a new run starts from the beginning";
    return "; the checkpoint could not be written at the stop: the last one written holds the place after " +
           formatCount(written) + " candidates";
}

CheckpointFile readSearchCheckpoint(const std::string& path, const BatchList& list, std::int32_t h,
                                    const EngineLayer& layer, Checkpoint& saved, std::string& refusal) {
    std::string reason;
    CheckpointFile file = readCheckpointFile(path, saved, reason);
    // A file that parses but does not fit this search is turned into a refusal here. In that case
    // saved has been overwritten all the same, so it may be used only when the result is read.
    if (file == CheckpointFile::read && !checkpointFitsSearch(saved, list, h, layer, reason)) {
        file = CheckpointFile::refused;
    }
    if (file == CheckpointFile::refused) refusal = "checkpoint " + shownInput(path) + " " + reason + "; it is left as it is";
    return file;
}

bool checkpointFinished(const Checkpoint& c, const EngineLayer& layer) {
    const SearchPoint end = searchEnd(layer);
    // A point whose i is 0 is not taken as finished, even if it equals the end of the layer.
    return c.found || (c.point.i > 0 && samePoint(c.point, end));
}

// Except for a found set, c.found is left as it was. For checkpointFitsSearch to accept the
// result, outcome.rejected has to be the count before the point set here, plus the part of the row
// before the fourth member when a set was found.
void settleCheckpoint(Checkpoint& c, const SearchOutcome& outcome, const EngineLayer& layer, WideCount audited) {
    switch (outcome.verdict) {
        case SearchVerdict::found:
            // The set (i, j, k, l) is committed with the point (i, j, k)
            // (pointHoldsRejected).
            c.found = true;
            for (int q = 0; q < 4; ++q) c.position[q] = outcome.position[q];
            c.point = SearchPoint{outcome.position[0], outcome.position[1], outcome.position[2]};
            break;
        case SearchVerdict::none:
            c.point = searchEnd(layer);
            break;
        case SearchVerdict::stopped:
            c.point = outcome.next;
            break;
        // The point stays as it was, but the counts below are still taken from the outcome.
        case SearchVerdict::badStart:
            break;
    }
    c.rejected = outcome.rejected;
    c.decidedBy = outcome.decidedBy;
    c.audited = audited;
}

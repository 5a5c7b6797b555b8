/*
 * Turns the results of searches, generation checks, listings and counts into single lines of text,
 * tab-separated or JSON, and writes such lines to standard output. Tab-separated rows carry no
 * names, so a header function and the formatRecord overload for the same record must keep the same
 * columns in the same order. Optional groups come from helpers whose text starts with its own
 * separator, so a group not asked for is an empty string and leaves no gap. The flags given to a
 * header must therefore agree with the asked flags in the records below it.
 */
#include "records.h"

#include <stdio_ext.h>

#include <cerrno>
#include <cstdio>

#include "partition_text.h"

// A JSON string literal; partitions hold only digits, blanks, "|" and ",", but every
// character that JSON forbids raw is escaped all the same.
std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
            out += escaped;
        } else {
            // Bytes from 0x80 up, as in UTF-8 text, also pass through here unchanged. Without the
            // cast to unsigned char above they would compare as negative where char is signed, and
            // would be escaped as control characters.
            out += c;
        }
    }
    return out + "\"";
}

// Rounds to milliseconds in both formats: 1.23456 gives "1.235" and 0.0004 gives "0.000".
std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

namespace {

// The members of a set (list syntax) in the notation asked for: " ; "
// between partitions and "," between ranks in TSV, arrays in JSON.
std::string setField(const std::string* set, int count, RecordFormat format, Notation notation) {
    // With count 0 the result is an empty column in TSV and "[]" in JSON. The " ; " cannot be
    // mistaken for part of a member, since partitions contain no semicolon.
    std::string out = format == RecordFormat::json ? "[" : "";
    for (int q = 0; q < count; ++q) {
        if (q > 0) out += format == RecordFormat::json ? ", " : " ; ";
        const std::string member = partitionTextIn(set[q], notation);
        out += format == RecordFormat::json ? jsonString(member) : member;
    }
    return format == RecordFormat::json ? out + "]" : out;
}

// Ranks 3 and 17 become "3,17" in TSV and "[3, 17]" in JSON, as bare numbers without quotes. The
// order is that of setField, so rank q belongs to member q.
std::string ranksField(const std::int32_t* ranks, int count, RecordFormat format) {
    std::string out = format == RecordFormat::json ? "[" : "";
    for (int q = 0; q < count; ++q) {
        if (q > 0) out += format == RecordFormat::json ? ", " : ",";
        out += std::to_string(ranks[q]);
    }
    return format == RecordFormat::json ? out + "]" : out;
}

// The certificate's fields after the others, when they were asked for.
std::string certificateFields(const CertificateFields& c, RecordFormat format) {
    // No columns at all here, which fits only a header made with withCertificate false.
    if (!c.asked) return "";
    // An empty file name means that this row has no certificate although the fields were asked
    // for. The three fields then stay in place, empty in TSV and null in JSON, so that the columns
    // after them do not shift; steps and depth are ignored.
    const bool has = !c.file.empty();
    if (format == RecordFormat::tsv) {
        return has ? "\t" + c.file + "\t" + std::to_string(c.steps) + "\t" + std::to_string(c.depth) : "\t\t\t";
    }
    return ", \"certificate\": " + (has ? jsonString(c.file) : "null") +
           ", \"certificate_steps\": " + (has ? std::to_string(c.steps) : "null") +
           ", \"certificate_depth\": " + (has ? std::to_string(c.depth) : "null");
}

// TSV gets one column for each rule, in index order, while JSON gets a single nested object keyed
// by rule name. A rule with a zero count is written too, because the TSV columns are fixed.
std::string decidedByFields(const DecidedBy& by, RecordFormat format) {
    std::string out = format == RecordFormat::json ? ", \"decided_by\": {" : "";
    for (int q = 0; q < kDecisionRules; ++q) {
        if (format == RecordFormat::tsv) {
            out += "\t" + formatCount(by.count[q]);
        } else {
            // The rule's name is not escaped, so decisionRuleName must give names free of quotes
            // and backslashes.
            out += std::string(q > 0 ? ", " : "") + "\"" + decisionRuleName(q) + "\": " + formatCount(by.count[q]);
        }
    }
    return format == RecordFormat::json ? out + "}" : out;
}

// Runs over the same indices as decidedByFields, so a rule added to kDecisionRules appears in the
// header and in the rows together.
std::string decidedByHeader() {
    std::string out;
    for (int q = 0; q < kDecisionRules; ++q) out += std::string("\tdecided_by_") + decisionRuleName(q);
    return out;
}

// The shape's fields after all the others, when asked (ShapeFields).
std::string shapeFields(const ShapeFields& shape, RecordFormat format, Notation notation, bool countRecord) {
    if (!shape.asked) return "";
    const bool json = format == RecordFormat::json;
    std::string heights = shape.heights;
    if (json) {
        heights = shape.heights == "all" ? "\"all\"" : "[" + shape.heights + "]";
        // Puts a blank after each comma, to match the other JSON arrays. In "[2,3]" the comma is
        // at 2, the blank goes in at 3, and the loop goes on at 4 with the "3"; the extra step of
        // q passes over the inserted blank.
        for (std::size_t q = 0; q < heights.size(); ++q) {
            if (heights[q] == ',') heights.insert(++q, " ");
        }
    }
    // A count row has only the heights of this group, as countHeader names only that column; the
    // other three belong to search rows.
    if (countRecord) return json ? ", \"heights\": " + heights : "\t" + heights;
    // An empty contains means no such partition was given: null in JSON, an empty column in TSV.
    // Otherwise it is rendered in the same notation as the set's members.
    const std::string contains = shape.contains.empty() ? (json ? "null" : "")
                                                        : (json ? jsonString(partitionTextIn(shape.contains, notation))
                                                                : partitionTextIn(shape.contains, notation));
    const char* filtered = shape.candidatesFiltered ? "true" : "false";
    if (!json) return "\t" + heights + "\t" + shape.constraint + "\t" + contains + "\t" + filtered;
    return ", \"heights\": " + heights + ", \"constraint\": " + jsonString(shape.constraint) +
           ", \"contains\": " + contains + ", \"candidates_filtered\": " + filtered;
}

// Starts with a tab, so it can be appended to any non-empty header; the order is the one
// certificateFields writes.
constexpr const char* kCertificateHeader = "\tcertificate\tcertificate_steps\tcertificate_depth";

}  // namespace

// The certificate columns stand in the middle, before those of the decision rules, and the shape
// columns at the end. formatRecord for a SearchRecord joins its parts in this order.
std::string searchHeader(bool withCertificate, bool withShape) {
    return std::string("n\th\tverdict\ttrial\tcandidates\trejected\tset\tranks\tseconds\tthreads") +
           (withCertificate ? kCertificateHeader : "") + decidedByHeader() + "\taudited\taudit_disagreements" +
           (withShape ? "\theights\tconstraint\tcontains\tcandidates_filtered" : "");
}
// Also the first part of freeGenerationHeader, so a column added here must be added to the rows of
// both GenerationRecord and FreeGenerationRecord.
std::string generationHeader(bool withCertificate) {
    return std::string("n\tset\tranks\tsize\tgenerates\tseconds") + (withCertificate ? kCertificateHeader : "");
}
std::string listHeader() { return "rank\theight\tpartition"; }
std::string countHeader(bool withShape) {
    return std::string("n\th\tstatus\tsets\torbits\torbit_sizes\tby_type\tfirst\tfirst_ranks\tcandidates\tdecided\tseconds\tthreads") +
           (withShape ? "\theights" : "");
}

std::string formatRecord(const SearchRecord& r, RecordFormat format, Notation notation) {
    // Only a positive trial is a value; zero or less is written as null or as an empty column.
    const std::string trial = r.trial > 0 ? formatCount(r.trial) : (format == RecordFormat::json ? "null" : "");
    const std::string set = setField(r.set, r.members, format, notation);
    const std::string ranks = ranksField(r.ranks, r.members, format);
    if (format == RecordFormat::tsv) {
        return std::to_string(r.n) + "\t" + std::to_string(r.h) + "\t" + r.verdict + "\t" + trial + "\t" +
               formatCount(r.candidates) + "\t" + formatCount(r.rejected) + "\t" + set + "\t" + ranks + "\t" +
               secondsText(r.seconds) + "\t" + std::to_string(r.threads) + certificateFields(r.certificate, format) +
               decidedByFields(r.decidedBy, format) + "\t" + formatCount(r.audited) + "\t" +
               formatCount(r.auditDisagreements) + shapeFields(r.shape, format, notation, false);
    }
    // The verdict goes between quotes without jsonString, so it must be a plain word that needs no
    // escaping.
    return "{\"n\": " + std::to_string(r.n) + ", \"h\": " + std::to_string(r.h) + ", \"verdict\": \"" + r.verdict +
           "\", \"trial\": " + trial + ", \"candidates\": " + formatCount(r.candidates) +
           ", \"rejected\": " + formatCount(r.rejected) + ", \"set\": " + set + ", \"ranks\": " + ranks +
           ", \"seconds\": " + secondsText(r.seconds) + ", \"threads\": " + std::to_string(r.threads) +
           certificateFields(r.certificate, format) + decidedByFields(r.decidedBy, format) +
           ", \"audited\": " + formatCount(r.audited) +
           ", \"audit_disagreements\": " + formatCount(r.auditDisagreements) +
           shapeFields(r.shape, format, notation, false) + "}";
}

// The set has exactly four members here, so both arrays in the record must hold four entries.
std::string formatRecord(const GenerationRecord& r, RecordFormat format, Notation notation) {
    const std::string set = setField(r.set, 4, format, notation);
    const std::string ranks = ranksField(r.ranks, 4, format);
    const char* generates = r.generates ? "true" : "false";
    if (format == RecordFormat::tsv) {
        return std::to_string(r.n) + "\t" + set + "\t" + ranks + "\t" + std::to_string(r.size) + "\t" + generates +
               "\t" + secondsText(r.seconds) + certificateFields(r.certificate, format);
    }
    return "{\"n\": " + std::to_string(r.n) + ", \"set\": " + set + ", \"ranks\": " + ranks +
           ", \"size\": " + std::to_string(r.size) + ", \"generates\": " + generates +
           ", \"seconds\": " + secondsText(r.seconds) + certificateFields(r.certificate, format) + "}";
}

// Takes no notation, unlike the other overloads: the partition is written as the record holds it,
// so the caller must already have put it in the notation wanted.
std::string formatRecord(const ListRecord& r, RecordFormat format) {
    if (format == RecordFormat::tsv) {
        return std::to_string(r.rank) + "\t" + std::to_string(r.height) + "\t" + r.partition;
    }
    return "{\"rank\": " + std::to_string(r.rank) + ", \"height\": " + std::to_string(r.height) +
           ", \"partition\": " + jsonString(r.partition) + "}";
}

// orbit_sizes: "SIZE:ORBITS,..." in TSV; [{"size": SIZE, "orbits": ORBITS}, ...] in JSON.
// by_type: "T1,T2,T3,T4:ORBITS; ..." in TSV; [{"types": [...], "orbits": ORBITS}, ...] in JSON.
std::string formatRecord(const CountRecord& r, RecordFormat format, Notation notation) {
    const bool json = format == RecordFormat::json;
    // The pairs keep the order of the record. Size 24 with 3 orbits, then size 12 with 1, give
    // "24:3,12:1" in TSV; an empty list gives an empty column or "[]".
    std::string sizes = json ? "[" : "";
    for (std::size_t q = 0; q < r.orbitSizes.size(); ++q) {
        if (q > 0) sizes += json ? ", " : ",";
        const std::string size = std::to_string(r.orbitSizes[q].first);
        const std::string count = formatCount(r.orbitSizes[q].second);
        sizes += json ? "{\"size\": " + size + ", \"orbits\": " + count + "}" : size + ":" + count;
    }
    if (json) sizes += "]";
    // In TSV the separators nest: "; " between entries, ":" before the count and "," between the
    // four type names. A reader can split in that order as long as no type name contains one of
    // them.
    std::string types = json ? "[" : "";
    for (std::size_t q = 0; q < r.byType.size(); ++q) {
        if (q > 0) types += json ? ", " : "; ";
        std::string names;
        for (std::size_t t = 0; t < 4; ++t) {
            if (t > 0) names += json ? ", " : ",";
            names += json ? jsonString(r.byType[q].first[t]) : r.byType[q].first[t];
        }
        const std::string count = formatCount(r.byType[q].second);
        types += json ? "{\"types\": [" + names + "], \"orbits\": " + count + "}" : names + ":" + count;
    }
    if (json) types += "]";
    // With no members JSON has null for both the set and its ranks, where a search record would
    // have "[]". In TSV both columns are empty, as setField and ranksField give them.
    const std::string first = r.members == 0 && json ? "null" : setField(r.first, r.members, format, notation);
    const std::string ranks = r.members == 0 && json ? "null" : ranksField(r.firstRanks, r.members, format);
    if (!json) {
        return std::to_string(r.n) + "\t" + std::to_string(r.h) + "\t" + r.status + "\t" + formatCount(r.sets) +
               "\t" + formatCount(r.orbits) + "\t" + sizes + "\t" + types + "\t" + first + "\t" + ranks + "\t" +
               formatCount(r.candidates) + "\t" + formatCount(r.decided) + "\t" + secondsText(r.seconds) + "\t" +
               std::to_string(r.threads) + shapeFields(r.shape, format, notation, true);
    }
    return "{\"n\": " + std::to_string(r.n) + ", \"h\": " + std::to_string(r.h) + ", \"status\": \"" + r.status +
           "\", \"sets\": " + formatCount(r.sets) + ", \"orbits\": " + formatCount(r.orbits) +
           ", \"orbit_sizes\": " + sizes + ", \"by_type\": " + types + ", \"first\": " + first +
           ", \"first_ranks\": " + ranks + ", \"candidates\": " + formatCount(r.candidates) +
           ", \"decided\": " + formatCount(r.decided) + ", \"seconds\": " + secondsText(r.seconds) +
           ", \"threads\": " + std::to_string(r.threads) + shapeFields(r.shape, format, notation, true) + "}";
}

// Flushes after each line, so a reader sees a record at once and a failure is noticed at the
// record it concerns. The chain stops at the first call that fails, which leaves errno as that
// call set it. EPIPE can be seen here only when SIGPIPE is ignored or handled; by default the
// signal ends the process during the write.
bool writeRecordLine(const std::string& line) {
    if (std::fputs(line.c_str(), stdout) == EOF || std::fputc('\n', stdout) == EOF || std::fflush(stdout) == EOF) {
        // A reader that has gone on purpose (quartex-batch list 9 | head)
        // needs no message; a full disk does.
        if (errno != EPIPE) std::fputs("quartex-batch: standard output cannot be written\n", stderr);
        // The rest of the record must not reach the output later, when the
        // process flushes its streams at the end: a record is whole or
        // absent.
        __fpurge(stdout);
        // A reader that has gone gives false as well, without a message, so the caller can stop in
        // both cases.
        return false;
    }
    return true;
}

// Extends the plain generation columns at their end, so the leading columns mean the same in both
// kinds of output.
std::string freeGenerationHeader(bool withCertificate, bool withWitness) {
    return generationHeader(withCertificate) + "\tverdict\tmethod\tmembers\toperations\tbudget\tpeak_bytes" +
           (withWitness ? "\twitness" : "");
}

std::string formatRecord(const FreeGenerationRecord& r, RecordFormat format, Notation notation) {
    const bool json = format == RecordFormat::json;
    const std::string set = setField(r.set, 4, format, notation);
    // A negative size marks an unknown one and is not printed as a number.
    const std::string size = r.size >= 0 ? std::to_string(r.size) : (json ? "null" : "");
    // The value is a word, not a bool, since the answer can be "unknown". JSON turns that into
    // null and writes other values bare, so they must be "true" or "false"; TSV keeps the word.
    const std::string generates = json && std::string(r.generates) == "unknown" ? "null" : r.generates;
    // An empty budget text becomes null in JSON and an empty column in TSV.
    const std::string budget = json ? (r.budget[0] == '\0' ? std::string("null") : jsonString(r.budget)) : r.budget;
    const std::string method = json ? jsonString(r.method) : r.method;
    std::string witness;
    // When the witness was asked for but is empty, the field still appears, to fill the column
    // that freeGenerationHeader names.
    if (r.witnessAsked) {
        witness = json ? ", \"witness\": " + (r.witness.empty() ? std::string("null") : jsonString(r.witness))
                       : "\t" + r.witness;
    }
    if (!json) {
        // The two tabs after the set leave the ranks column empty: these records carry no ranks,
        // but the column remains so that the later ones line up with generationHeader. JSON writes
        // null there.
        return std::to_string(r.n) + "\t" + set + "\t\t" + size + "\t" + generates + "\t" + secondsText(r.seconds) +
               certificateFields(r.certificate, format) + "\t" + r.verdict + "\t" + method + "\t" +
               std::to_string(r.members) + "\t" + std::to_string(r.operations) + "\t" + budget + "\t" +
               std::to_string(r.peakBytes) + witness;
    }
    return "{\"n\": " + std::to_string(r.n) + ", \"set\": " + set + ", \"ranks\": null, \"size\": " + size +
           ", \"generates\": " + generates + ", \"seconds\": " + secondsText(r.seconds) +
           certificateFields(r.certificate, format) + ", \"verdict\": \"" + r.verdict + "\", \"method\": " + method +
           ", \"members\": " + std::to_string(r.members) + ", \"operations\": " + std::to_string(r.operations) +
           ", \"budget\": " + budget + ", \"peak_bytes\": " + std::to_string(r.peakBytes) + witness + "}";
}

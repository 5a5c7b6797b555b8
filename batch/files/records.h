// The records quartex-batch writes on standard output: one per answer, as
// tab-separated values under one header row, or as JSON Lines. Field names
// are stable; later versions add fields at the end, never rename them.
#pragma once

#include <cstdint>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "decided_by.h"
#include "partition_text.h"

enum class RecordFormat { tsv, json };

// The certificate of a YES, with --certificate FILE: the fields
// certificate, certificate_steps and certificate_depth (empty in TSV, null
// in JSON, for an answer without one); without the option they are not
// written at all. They came before decided_by and the audit's fields, so
// in a search record they follow threads and precede those; in a
// generation record they are last.
struct CertificateFields {
    bool asked;
    std::string file;     // "" when the answer has no certificate
    std::int32_t steps;
    std::int32_t depth;
};

// The shape of a search or count asked with --heights, --blocks,
// --not-antichain or --containing (count --all too): the fields heights,
// constraint, contains and candidates_filtered after all the others (a
// count writes heights alone). A run of --height without a constraint
// writes none of them, so its records stay as they were. heights is
// "h1,h2,h3,h4" ("all" for the total of count --all; an array of numbers
// in JSON, "all" a string); constraint is none, not_antichain or
// containing; contains is P in the list syntax ("" and null without it);
// candidates_filtered says whether candidates counts the candidates that
// pass the constraint (false: not computed in closed form, so the
// candidates of the profile without the constraint).
struct ShapeFields {
    bool asked = false;
    std::string heights;
    std::string constraint;
    std::string contains;
    bool candidatesFiltered = true;
};

// One answer of question (b) for one height.
struct SearchRecord {
    std::int32_t n;
    std::int32_t h;
    const char* verdict;        // "YES", "NO" or "INTERRUPTED"
    WideCount trial;            // trial number of the generating set; 0 when none
    WideCount candidates;       // candidate sets of the layer, as the dialogue announces them
    WideCount rejected;         // candidates rejected in order before the verdict
    int members;                // 4 with a generating set, else 0
    std::string set[4];         // the members in the text syntax, in printing order
    std::int32_t ranks[4];
    double seconds;
    int threads;
    CertificateFields certificate;
    DecidedBy decidedBy;        // rejected, split by the rule that rejected each
    // The audit (audit.h): the rejected candidates of this run decided again
    // by the plain closure, and those of them that generate (always 0 in a
    // written record: a disagreement ends the search without one).
    WideCount audited;
    WideCount auditDisagreements;
    ShapeFields shape;          // last of all, when asked
};

// One count of the generating sets of one height (the count command).
struct CountRecord {
    std::int32_t n;
    std::int32_t h;
    const char* status;         // "COMPLETE" or "INTERRUPTED" (the counts then cover the candidates decided)
    WideCount sets;             // generating 4-element subsets of the layer
    WideCount orbits;           // the same up to permutations of {1,...,n}
    // (orbit size, orbits of that size), by ascending size; the sizes times
    // their orbits add up to sets.
    std::vector<std::pair<std::int64_t, WideCount>> orbitSizes;
    // (the four members' types, orbits), most orbits first; a type is the
    // block sizes of a member, descending, joined by "+".
    std::vector<std::pair<std::array<std::string, 4>, WideCount>> byType;
    int members;                // 4 with a first set, else 0
    std::string first[4];       // the first generating set in candidate order, as search reports it
    std::int32_t firstRanks[4];
    WideCount candidates;       // candidate sets of the layer, as search counts them
    WideCount decided;          // candidates decided, in order
    double seconds;
    int threads;
    ShapeFields shape;          // heights last, when asked
};

// One answer of question (a).
struct GenerationRecord {
    std::int32_t n;
    std::string set[4];
    std::int32_t ranks[4];
    std::int32_t size;          // elements of [X]
    bool generates;
    double seconds;
    CertificateFields certificate;
};

// One partition of the list.
struct ListRecord {
    std::int32_t rank;
    std::int32_t height;
    std::string partition;
};

// How a search's candidates were decided: after the others (the
// certificate's included) of a search record, in TSV one column decided_by_RULE for each rule of
// decided_by.h in its order, in JSON one object "decided_by" from the
// rule's name to its count. Last come the audit's audited and
// audit_disagreements.
//
// The TSV header rows (without line end), with the certificate's fields
// when withCertificate; JSON Lines has none.
// A JSON string literal of text, every character JSON forbids raw escaped.
std::string jsonString(const std::string& text);
// Seconds as records write them: three decimals.
std::string secondsText(double seconds);

std::string searchHeader(bool withCertificate = false, bool withShape = false);
std::string generationHeader(bool withCertificate = false);
std::string listHeader();
std::string countHeader(bool withShape = false);

// One record as one line (without line end). The records hold their
// partitions in the list syntax; notation is how the fields set and first
// write them (Notation::blocks: block notation, partition_text.h). A list
// record is written as it holds its partition.
std::string formatRecord(const SearchRecord& r, RecordFormat format, Notation notation = Notation::list);
std::string formatRecord(const GenerationRecord& r, RecordFormat format, Notation notation = Notation::list);
std::string formatRecord(const ListRecord& r, RecordFormat format);
std::string formatRecord(const CountRecord& r, RecordFormat format, Notation notation = Notation::list);

// Writes line and a line end on standard output and flushes it. False when
// standard output cannot be written: then "quartex-batch: standard output
// cannot be written" is on standard error (a full disk; a pipe whose reader
// has gone gets no message), what standard output still held is dropped,
// and the caller returns kOutputFailureStatus at once, writing nothing more.
// Ends nothing: the command line maps the status to its exit status, and the
// Python module (which writes no record line) is never ended by it.
[[nodiscard]] bool writeRecordLine(const std::string& line);

// One answer of question (a) by the list-free path (free_set.h): the
// fields of GenerationRecord in their order, then verdict, method, members,
// operations, budget and peak_bytes, then witness when --witness was given.
// Without the list, ranks is empty (null in JSON), and size, the number of
// elements of [X], is known only when the closure ended below Eq(n) (else
// empty, null in JSON); generates is true, false or unknown (null in JSON).
struct FreeGenerationRecord {
    std::int32_t n;
    std::string set[4];
    std::int64_t size;          // -1 when unknown
    const char* generates;      // "true", "false" or "unknown"
    double seconds;
    CertificateFields certificate;
    const char* verdict;        // "YES", "NO" or "UNKNOWN"
    const char* method;         // what decided it ("join", "pair", "anchored", "map", "descent", "closure")
    std::int64_t members;       // members of [X] held when decided
    std::int64_t operations;    // joins and meets computed
    const char* budget;         // UNKNOWN: the budget that ran out ("seconds", "memory"; "witness": a NO
                                // proved by a closure too large to list); "" otherwise
    std::int64_t peakBytes;     // the most bytes the closure held
    bool witnessAsked;
    std::string witness;        // the witness file of a NO; "" for none
};

std::string freeGenerationHeader(bool withCertificate, bool withWitness);
std::string formatRecord(const FreeGenerationRecord& r, RecordFormat format, Notation notation = Notation::list);

// The record of one profile of a survey (quartex-batch survey): whether
// Eq(n) has a 4-element generating set of that height profile under the
// survey's constraint, with the first set in the profile's candidate order.
//
// Fields, in this order (TSV under one header row, or JSON Lines):
//   n heights blocks constraint verdict trial candidates candidates_filtered
//   rejected set ranks seconds threads [certificate certificate_steps
//   certificate_depth]
// heights "h1,h2,h3,h4" ascending, blocks "b1,b2,b3,b4" (b = n - h, in the
// same places), constraint "none", "not-antichain" or "containing P" (P in
// the list syntax); candidates the candidates that pass the constraint
// when they are counted in closed form (candidates_filtered true), else the
// profile's own (false: --not-antichain); rejected the candidates passing
// the constraint decided before the verdict; the certificate's fields with
// --certificates.
#pragma once

#include <cstdint>
#include <string>

#include "profile.h"
#include "records.h"
#include "wide_count.h"

struct SurveyRecord {
    Profile profile;
    std::string constraint;       // "none", "not-antichain", "containing P"
    const char* verdict;          // "YES", "NO" or "INTERRUPTED"
    // The counts are wide as in records.h; a survey's stay below 2^63
    // (kSurveyMaxN), but the record does not lean on it.
    WideCount trial;              // 0 when none
    WideCount candidates;
    bool candidatesFiltered;
    WideCount rejected;
    int members;                  // 4 with a set, else 0
    std::string set[4];           // list syntax, in candidate order (P first with --containing)
    std::int32_t ranks[4];
    double seconds;
    int threads;
    CertificateFields certificate;
};

// Reads: nothing. The TSV header row (without line end).
std::string surveyHeader(bool withCertificate);

// Reads: the record. One line (without line end); the set in notation.
std::string formatSurveyRecord(const SurveyRecord& r, RecordFormat format, Notation notation = Notation::list);

// Reads: a line that formatSurveyRecord wrote in TSV with the list notation
// (withCertificate: with the certificate's fields). Writes record (its
// verdict one of the three literals). False for any other line.
bool parseSurveyLine(const std::string& line, bool withCertificate, SurveyRecord& record);

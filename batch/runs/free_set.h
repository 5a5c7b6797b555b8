// generates by the list-free path (free/): for N from 4 to 64, and for any
// N with --free, --seconds, --memory or --witness. Each set is decided
// without the list of Eq(N); a YES is reported only after its certificate
// is checked step by step, a NO only after its witness is checked
// (free_check.h); the record is FreeGenerationRecord (records.h).
//
// The witness file of a NO, for scripts/check-witness.py (blank lines and
// lines starting with "#" are comments):
//
//   n 13
//   a = 1 2 0 3 0 ...        the four partitions in the list syntax
//   b = ...
//   c = ...
//   d = ...
//   kind join                the join of the four is not the top
//   kind pair X Y            X ~ Y in each of the four
//   kind anchored X Y        X alone or with Y in each of the four
//   kind map F1 ... Fn       the images of 1..n of a respecting map
//   kind closure M           then M lines "member P": the sublattice
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "records.h"
#include "free_decision.h"

// One set as read: the texts written back (the list syntax) and the label
// arrays.
struct FreeSet {
    std::string text[4];
    Label labels[4][kFreeMaxN];
};

// Reads the four texts of one set of n elements (4 <= n <= 64) with the
// messages of the list path (where names the place, "" for the command
// line); refuses a partition that is none and a set whose four are not all
// different.
bool parseFreeSet(int n, const std::string* texts, const std::string& where, FreeSet& set, std::string& message);

// The answer of one set: its record (without file names), the texts of its
// certificate and witness when wanted, and whether the stop flag ended it
// (stopped) or its independent check failed (fault, an internal error).
struct FreeSetAnswer {
    FreeGenerationRecord record;
    std::string certificateText;
    std::string witnessText;
    bool stopped = false;
    std::string fault;
};

// Decides set under the budgets (seconds 0: none) and the stop flag, checks
// its certificate or witness independently (free_check.h) and fills out.
// Writes store (the scratch of the decision, kept from set to set).
void answerFreeLabels(int n, const FreeSet& set, double seconds, std::int64_t memory, const std::atomic<bool>* stop,
                      bool wantCertificate, bool wantWitness, FreeStore& store, FreeSetAnswer& out);


// The partition of labels in the list syntax ("1 2 0 3 0").
std::string freePartitionText(const Label* labels, int n);

// The texts of a certificate and of a witness of the four (label arrays of
// n elements); members is the listed sublattice of a closure witness.
std::string freeCertificateText(const FreeCertificate& certificate, const Label* const* four);
std::string freeWitnessText(const FreeWitness& witness, int n, const Label* const* four,
                            const std::vector<std::vector<Label>>& members);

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

#include <string>
#include <vector>

#include "commands.h"
#include "free_decision.h"

// Whether the options ask for the list-free path.
bool usesFreePath(const GenerationOptions& options);

// Question (a) for one set or every set of a file by the list-free path;
// the exit status as runGenerationCommand's.
int runFreeGenerationCommand(const GenerationOptions& options);

// The partition of labels in the list syntax ("1 2 0 3 0").
std::string freePartitionText(const Label* labels, int n);

// The texts of a certificate and of a witness of the four (label arrays of
// n elements); members is the listed sublattice of a closure witness.
std::string freeCertificateText(const FreeCertificate& certificate, const Label* const* four);
std::string freeWitnessText(const FreeWitness& witness, int n, const Label* const* four,
                            const std::vector<std::vector<Label>>& members);

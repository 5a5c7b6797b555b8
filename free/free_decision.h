// Question (a) for n from 4 to 64 without the list: do four partitions
// generate Eq(n)? The answer is YES with the store holding every atom (its
// certificate is read from how the members were formed), NO with a witness
// (free_witness.h), or UNKNOWN when a budget ran out first.
//
// The order: the witnesses that need no closure (join, pair, anchored, split),
// then the descent by pairs (free_closure.h), which reaches the atoms of a
// generating set through few members; when it stalls, a bounded search for
// a respecting map, then the whole closure (lowest members first), which
// ends with every atom or with the sublattice itself.
#pragma once

#include <cstdint>
#include <vector>

#include "free_closure.h"
#include "free_witness.h"

enum class FreeVerdict : std::uint8_t { yes, no, unknown, interrupted };
enum class FreeMethod : std::uint8_t { none, join, pair, anchored, split, map, descent, closure };

const char* freeVerdictName(FreeVerdict v);   // "YES", "NO", "UNKNOWN", "INTERRUPTED"
const char* freeMethodName(FreeMethod m);     // "join", "pair", "anchored", "split", "map", "descent", "closure"; "" for none
const char* freeStopName(FreeStop s);         // "seconds", "memory", "interrupted"; "" for none

struct FreeSettings {
    FreeBudget budget;
    std::int64_t mapNodes;              // the map search's choices before the closure
    std::uint32_t closureWitnessLimit;  // the most members a closure witness lists
    int widenings;                      // the descent's widened rounds (free_closure.h)
};

// The defaults: no deadline, 4 GiB, 200000 map choices, 1000 listed
// members, 3 widened rounds.
FreeSettings defaultFreeSettings();

struct FreeAnswer {
    FreeVerdict verdict;
    FreeMethod method;         // what decided it; for UNKNOWN, the procedure that ran out
    FreeStop stop;             // for UNKNOWN and INTERRUPTED: which budget ran out
    FreeWitness witness;       // for NO
    std::uint32_t generator[4];  // for YES and a closure NO: the member numbers of a to d in the store
    std::int64_t members;      // members held when decided
    std::int64_t pairOperations;
    std::int64_t peakBytes;
};

// Decides the four label arrays (canonical or not) of n elements. Reads
// the settings; writes store (its members afterwards are those of the
// procedure that decided) and the answer.
FreeAnswer decideFree(FreeStore& store, int n, const Label* const* four, const FreeSettings& settings);

// A certificate read from a store that holds every atom: the steps the
// atoms need (a backward walk from them), in the order they were formed.
// Nodes 0 to 3 are the generators a to d, node 4 + k steps[k].
struct FreeStep {
    std::int32_t left;
    std::int32_t right;
    FreeOp op;           // join or meet
    std::int32_t depth;
    std::vector<Label> result;
};
struct FreeCertificate {
    int n;
    std::vector<FreeStep> steps;
    std::vector<std::int32_t> atomNode;  // by x * n + y, x < y
    std::int32_t depth;
};

// Builds the certificate of answer (a YES) from store; four are the
// generators as given (a generator equal to an earlier one is its own node
// all the same).
void freeCertificate(const FreeStore& store, const FreeAnswer& answer, FreeCertificate& certificate);

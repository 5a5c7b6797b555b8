// The audit of a search: a random sample of the candidates the search
// rejected, decided again by the plain closure on words (verify.h), which
// shares no code with the engine's shortcuts or its closure. A sampled
// candidate that generates Eq(n) means a shortcut (or the engine's closure)
// rejected a generating set: the NO, or the trial number of the YES, could
// be wrong, so the search gives no answer.
//
// The sample is a function of the candidates' indices in candidate order
// alone (0 for the first candidate of the layer): each candidate is in it
// with the probability its rule gives its index (AuditRule below),
// independently of the others, by a generator seeded by the block of
// indices it falls in. So whichever threads,
// processes or work units decide a search, and wherever a resumed run
// starts, the candidates of the same range are sampled alike. Every
// candidate before a search's verdict is rejected, so the sample of a run is
// its sampled indices from its start up to its rejected count; it holds the
// candidates of every rule, and the few closed by the engine too (which
// candidates a worker closes and which it rejects by a sublattice it
// remembers depend on the tasks it took, decided_by.h: leaving the closed
// ones out would make the sample depend on the threads).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "audit_rule.h"
#include "engine_lattice.h"
#include "memory_list.h"

// Where the sample stands: the next sampled index and the generator of its
// block. A share's blocks hold 2^blockShift indices, about 1 / share, so
// that finding the sample of a long range costs about one draw per sampled
// candidate and none per candidate passed over; under perDoubling a block
// is one doubling (block m: the trials 2^m to 2^(m+1) - 1), drawn at its
// own share. No index at or past end (the layer's candidates) is sampled,
// which also bounds the walk over blocks that hold none.
struct AuditSampler {
    AuditRule rule;
    double share;           // the share in the current block
    double logKeep;         // log(1 - share)
    int blockShift;         // share rule: log2 of the block's size
    WideCount end;          // no sampled index at or past it
    WideCount block;        // the block of next
    std::uint64_t state;    // splitmix64 state of that block
    WideCount next;         // the next sampled index; kWideCountMax when none
};

// A sampler of rule (auditRuleValid), at the first sampled index at or
// after from and before end. Writes nothing else.
AuditSampler startAuditSampler(AuditRule rule, WideCount from, WideCount end);

// Moves s to the sampled index after s.next.
void advanceAuditSampler(AuditSampler& s);

// The audit of one search run: the sampler, the count so far and the first
// disagreement.
struct AuditRun {
    AuditSampler sampler;
    const BatchList* list;
    const EngineLayer* layer;
    WideCount from;                // the run's first candidate: those before belong to earlier runs
    WideCount reported;            // the rejected candidates reported so far (those before the start included)
    WideCount audited;             // sampled candidates decided again
    WideCount disagreements;       // of those, the ones that generate
    WideCount firstIndex;          // the index of the first that generates
    std::int32_t firstRanks[4];    // and its ranks
    bool cut;                      // a stop left a range unaudited: no later range is taken
};

// An audit of the search of layer of list whose run starts at the
// candidate with index from, by the given rule.
AuditRun startAudit(const BatchList& list, const EngineLayer& layer, AuditRule rule, WideCount from);

// The next rejects candidates in candidate order have been rejected (the
// engine's commit, engine.h): decides again those of them that are sampled
// and belong to this run, and counts them. True when every sampled
// candidate of the range was decided. A stop during a closure gives false
// and leaves run as it was before the range (its disagreements aside) with
// run.cut set, and every later range is then refused alike: the caller
// keeps the state of the last range audited whole, so that its record and
// checkpoint count no rejected candidate whose sample was not decided
// (the resumed run decides them again, and audits them). Reads list and
// layer; writes run.
bool auditRejected(AuditRun& run, WideCount rejects, const std::atomic<bool>* stop);

// Decides again the candidate with the given ranks of list, presented as
// rejected: counts it in run.audited, and in run.disagreements when it
// generates (the first one's index and ranks kept). false when the stop
// flag ended the closure (nothing counted). Reads list; writes run.
bool auditCandidate(AuditRun& run, WideCount index, const std::int32_t ranks[4], const std::atomic<bool>* stop);

#include "audit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "random.h"
#include "search_point.h"
#include "verify.h"

namespace {

constexpr std::int64_t kNoSample = std::numeric_limits<std::int64_t>::max();

// The number of candidates passed over before the next sampled one: the
// failures before the first success of trials that succeed with
// probability fraction, floor(log u / log(1 - fraction)) for u uniform in
// (0, 1] (geometric). Advances the generator of s.
double drawGap(AuditSampler& s) {
    const double u = (static_cast<double>(splitMix64(s.state) >> 11) + 1.0) * 0x1.0p-53;
    return std::floor(std::log(u) / s.logKeep);
}

// Moves s to the first sampled index of block b or, when that block has
// none, of the first later block that has one.
void enterBlock(AuditSampler& s, std::int64_t b) {
    for (;; ++b) {
        s.block = b;
        // The seed depends on the block alone, so any run that reaches the
        // block draws the same indices in it.
        s.state = (static_cast<std::uint64_t>(b) * 0xD1B54A32D192ED03ULL) ^ 0x6A09E667F3BCC909ULL;
        const std::int64_t first = b << s.blockShift;
        const double gap = drawGap(s);
        if (gap < static_cast<double>(std::int64_t{1} << s.blockShift)) {
            s.next = first + static_cast<std::int64_t>(gap);
            return;
        }
        if (b + 1 > (kNoSample >> s.blockShift)) {
            s.next = kNoSample;
            return;
        }
    }
}

}  // namespace

AuditSampler startAuditSampler(double fraction, std::int64_t from) {
    AuditSampler s{fraction, 0.0, 0, 0, 0, kNoSample};
    if (!(fraction > 0.0)) return s;
    if (fraction >= 1.0) {
        s.next = from;
        return s;
    }
    s.logKeep = std::log1p(-fraction);
    // About 1 / fraction indices a block, at least 1024 and at most 2^52.
    s.blockShift = std::clamp(static_cast<int>(std::ceil(std::log2(1.0 / fraction))), 10, 52);
    enterBlock(s, from >> s.blockShift);
    while (s.next < from) advanceAuditSampler(s);
    return s;
}

void advanceAuditSampler(AuditSampler& s) {
    if (s.next == kNoSample) return;
    if (s.fraction >= 1.0) {
        ++s.next;
        return;
    }
    const std::int64_t blockEnd = (s.block + 1) << s.blockShift;
    const double gap = drawGap(s);
    if (gap < static_cast<double>(blockEnd - s.next - 1)) {
        s.next += static_cast<std::int64_t>(gap) + 1;
        return;
    }
    if (s.block + 1 > (kNoSample >> s.blockShift)) {
        s.next = kNoSample;
        return;
    }
    enterBlock(s, s.block + 1);
}

AuditRun startAudit(const BatchList& list, const EngineLayer& layer, double fraction, std::int64_t from) {
    AuditRun run{};
    run.sampler = startAuditSampler(fraction, from);
    run.list = &list;
    run.layer = &layer;
    run.from = from;
    run.firstIndex = -1;
    return run;
}

bool auditCandidate(AuditRun& run, std::int64_t index, const std::int32_t ranks[4], const std::atomic<bool>* stop) {
    WideWord words[4];
    for (int q = 0; q < 4; ++q) words[q] = run.list->words[static_cast<std::size_t>(ranks[q])];
    const CheckOutcome outcome = checkGeneration(words, 4, run.list->n, stop);
    if (outcome == CheckOutcome::stopped) return false;
    ++run.audited;
    if (outcome == CheckOutcome::generates) {
        if (run.disagreements == 0) {
            run.firstIndex = index;
            for (int q = 0; q < 4; ++q) run.firstRanks[q] = ranks[q];
        }
        ++run.disagreements;
    }
    return true;
}

void auditRejected(AuditRun& run, std::int64_t rejects, const std::atomic<bool>* stop) {
    const std::int64_t end = run.reported + rejects;
    run.reported = end;
    AuditSampler& s = run.sampler;
    while (s.next < end) {
        std::int32_t position[4];
        if (!candidateAt(*run.layer, s.next, position)) return;  // past the layer: never for a commit's range
        std::int32_t ranks[4];
        for (int q = 0; q < 4; ++q) ranks[q] = run.layer->ranks[static_cast<std::size_t>(position[q])];
        if (!auditCandidate(run, s.next, ranks, stop)) return;
        advanceAuditSampler(s);
    }
}

double defaultAuditFraction(std::int32_t n) {
    // The audit costs fraction * rejected * (mean time of one decision
    // again). Measured on one thread (bench/audit_bench.cpp; searches with
    // --audit 0), the mean over a few hundred sampled rejects (n = 10: 40,
    // n = 11 and 12: 5 to 10) and the height that limits the fraction:
    //   n <= 7: 0.01 to 0.06 ms; all rejects of n = 7 (4.5e5) in 0.08 s of
    //           search: 1e-4 audits about 45 of them, some 2 ms in all.
    //   n = 8:  0.02 to 0.30 ms; h = 3, 5.9e7 rejects in 0.09 s: 1e-7 costs
    //           about 1.8 ms, 2 % of it (all heights: 1.9 ms in 0.17 s).
    //   n = 9:  0.03 to 0.28 ms; h = 3, 7.2e8 rejects at 0.235 ms in 0.5 to
    //           0.64 s: 5e-8 costs 8.4 ms, 1.3 to 1.7 % (all heights 11 ms
    //           in 1.2 s).
    //   n = 10: 1.6 to 2.9 ms, but 26 ms at h = 4, 5.0e11 rejects in 10 s:
    //           1e-11 costs 0.13 s there, 1.3 %; h = 3, 5, 6, 7 (6.3e9,
    //           3.9e9, 1.4e9, 1.8e10 rejects) then audit 0.06, 0.04, 0.01
    //           and 0.2 candidates on average.
    //   n = 11: 15 to 17 ms (h = 5 and 8); the fastest rate of results/,
    //           h = 8 at 2.6e11 rejects/s (1.4 s): 3e-12 costs 1.2 %.
    //   n = 12: 0.37 s (h = 10) to 0.99 s (h = 4); the fastest rate, h = 9
    //           at 1.2e12 rejects/s (95 s): 1e-14 costs about 1.2 %.
    struct Entry {
        std::int32_t n;
        double fraction;
    };
    constexpr Entry kTable[] = {
        {7, 1e-4}, {8, 1e-7}, {9, 5e-8}, {10, 1e-11}, {11, 3e-12}, {12, 1e-14},
    };
    for (const Entry& e : kTable) {
        if (n <= e.n) return e.fraction;
    }
    return kTable[std::size(kTable) - 1].fraction;
}

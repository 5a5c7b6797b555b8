#include "audit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "random.h"
#include "search_point.h"
#include "verify.h"

namespace {

constexpr WideCount kNoSample = kWideCountMax;

// The largest block of a share: 2^60 indices, so that the blocks of the
// largest layer (under 2^71 candidates at n = 13) number at most 2^11.
constexpr int kLargestBlockShift = 60;

// The last doubling that ends inside a WideCount: the trials 2^125 to
// 2^126 - 1; every later one ends at kNoSample. Up to n = 12 (under 2^63
// candidates) the doublings from 62 on were cut at INT64_MAX, and the
// indices drawn there are the same: block 62 still ends 2^62 indices after
// its first, as it did at INT64_MAX, and every index of a later block lies
// past the layer's end.
constexpr int kLastDoubling = 125;

// The number of candidates passed over before the next sampled one: the
// failures before the first success of trials that succeed with
// probability share, floor(log u / log(1 - share)) for u uniform in
// (0, 1] (geometric). Advances the generator of s.
double drawGap(AuditSampler& s) {
    const double u = (static_cast<double>(splitMix64(s.state) >> 11) + 1.0) * 0x1.0p-53;
    return std::floor(std::log(u) / s.logKeep);
}

// The first index of block b and the index after it.
WideCount blockFirst(const AuditSampler& s, WideCount b) {
    if (s.rule.perDoubling) return (WideCount{1} << b) - 1;  // the trial 2^b
    return b << s.blockShift;
}
WideCount blockEnd(const AuditSampler& s, WideCount b) {
    if (s.rule.perDoubling) return b > kLastDoubling ? kNoSample : (WideCount{1} << (b + 1)) - 1;
    return b + 1 > (kNoSample >> s.blockShift) ? kNoSample : (b + 1) << s.blockShift;
}

// Moves s to the first sampled index of block b or, when that block has
// none, of the first later block that has one; none at or past s.end. The
// loop visits at most the blocks before s.end: 127 doublings, or a share's
// (end >> blockShift) + 1 blocks, each holding about 1 / share indices.
void enterBlock(AuditSampler& s, WideCount b) {
    for (;; ++b) {
        const WideCount first = blockFirst(s, b);
        if (first >= s.end) {
            s.next = kNoSample;
            return;
        }
        s.block = b;
        // The seed depends on the block alone, so any run that reaches the
        // block draws the same indices in it; the doublings have seeds of
        // their own.
        s.state = (static_cast<std::uint64_t>(b) * 0xD1B54A32D192ED03ULL) ^
                  (s.rule.perDoubling ? 0xBB67AE8584CAA73BULL : 0x6A09E667F3BCC909ULL);
        if (s.rule.perDoubling) {
            // value / 2^b, exact for the powers of two.
            s.share = std::min(1.0, std::ldexp(s.rule.value, -static_cast<int>(b)));
            if (s.share >= 1.0) {
                s.next = first;
                return;
            }
            s.logKeep = std::log1p(-s.share);
        }
        const double gap = drawGap(s);
        if (gap < static_cast<double>(blockEnd(s, b) - first)) {
            s.next = first + static_cast<WideCount>(gap);
            if (s.next >= s.end) s.next = kNoSample;
            return;
        }
        if (blockEnd(s, b) == kNoSample) {
            s.next = kNoSample;
            return;
        }
    }
}

}  // namespace

AuditSampler startAuditSampler(AuditRule rule, WideCount from, WideCount end) {
    AuditSampler s{rule, 0.0, 0.0, 0, end, 0, 0, kNoSample};
    if (!auditRuleValid(rule) || !(rule.value > 0.0) || from >= end) return s;
    if (rule.perDoubling) {
        // The doubling of the trial from + 1.
        WideCount b = 0;
        while (b <= kLastDoubling && blockEnd(s, b) <= from) ++b;
        enterBlock(s, b);
    } else if (rule.value >= 1.0) {
        s.share = 1.0;
        s.next = from;
        return s;
    } else {
        s.share = rule.value;
        s.logKeep = std::log1p(-rule.value);
        // About 1 / share indices a block, at least 1024 and at most 2^60;
        // the share is at least kSmallestAuditShare, so the logarithm is
        // finite and clamped before it becomes an integer.
        s.blockShift = static_cast<int>(
            std::clamp(std::ceil(-std::log2(rule.value)), 10.0, static_cast<double>(kLargestBlockShift)));
        enterBlock(s, from >> s.blockShift);
    }
    while (s.next < from) advanceAuditSampler(s);
    return s;
}

void advanceAuditSampler(AuditSampler& s) {
    if (s.next == kNoSample) return;
    if (s.share >= 1.0) {
        ++s.next;
        if (s.next >= s.end) s.next = kNoSample;
        else if (s.rule.perDoubling && s.next >= blockEnd(s, s.block)) enterBlock(s, s.block + 1);
        return;
    }
    const WideCount end = blockEnd(s, s.block);
    const double gap = drawGap(s);
    if (gap < static_cast<double>(end - s.next - 1)) {
        s.next += static_cast<WideCount>(gap) + 1;
        if (s.next >= s.end) s.next = kNoSample;
        return;
    }
    if (end == kNoSample) {
        s.next = kNoSample;
        return;
    }
    enterBlock(s, s.block + 1);
}

AuditRun startAudit(const BatchList& list, const EngineLayer& layer, AuditRule rule, WideCount from) {
    AuditRun run{};
    run.sampler = startAuditSampler(rule, from, candidatesBefore(layer, searchEnd(layer)));
    run.list = &list;
    run.layer = &layer;
    run.from = from;
    run.firstIndex = -1;
    return run;
}

bool auditCandidate(AuditRun& run, WideCount index, const std::int32_t ranks[4], const std::atomic<bool>* stop) {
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

bool auditRejected(AuditRun& run, WideCount rejects, const std::atomic<bool>* stop) {
    if (run.cut) return false;
    // The state before the range, restored when a stop cuts it short.
    const AuditSampler before = run.sampler;
    const WideCount auditedBefore = run.audited;
    const WideCount disagreementsBefore = run.disagreements;
    const WideCount end = run.reported + rejects;
    AuditSampler& s = run.sampler;
    while (s.next < end) {
        std::int32_t position[4];
        if (!candidateAt(*run.layer, s.next, position)) break;  // past the layer: never for a commit's range
        std::int32_t ranks[4];
        for (int q = 0; q < 4; ++q) ranks[q] = run.layer->ranks[static_cast<std::size_t>(position[q])];
        if (!auditCandidate(run, s.next, ranks, stop)) {
            run.cut = true;
            // A disagreement found in the range stands (the search ends as
            // an internal error); without one the range is left as it was.
            if (run.disagreements == disagreementsBefore) {
                run.sampler = before;
                run.audited = auditedBefore;
            }
            return false;
        }
        advanceAuditSampler(s);
    }
    run.reported = end;
    return true;
}

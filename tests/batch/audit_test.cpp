// The audit of a search: its sample of the candidate order, the decision
// again of each sampled candidate, and a wrong shortcut caught.
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audit.h"
#include "commands.h"
#include "engine.h"
#include "engine_lattice.h"
#include "memory_list.h"
#include "search_point.h"
#include "status.h"
#include "verify.h"

namespace {

std::unique_ptr<BatchList> listOf(std::int32_t n) {
    auto list = std::make_unique<BatchList>();
    std::string fault;
    EXPECT_TRUE(buildBatchList(n, *list, fault)) << fault;
    return list;
}

// The sampled indices from from up to end.
std::vector<std::int64_t> sampledIn(AuditRule rule, std::int64_t from, std::int64_t end) {
    std::vector<std::int64_t> out;
    for (AuditSampler s = startAuditSampler(rule, from, end); s.next < end; advanceAuditSampler(s)) {
        out.push_back(s.next);
    }
    return out;
}

// The expected size of rule's sample of the indices 0 to end - 1.
double expectedSample(AuditRule rule, std::int64_t end) {
    if (!rule.perDoubling) return rule.value * static_cast<double>(end);
    double expected = 0;
    // The doubling m: the trials 2^m to 2^(m+1) - 1, the indices one less.
    for (int m = 0; m < 62 && (std::int64_t{1} << m) - 1 < end; ++m) {
        const std::int64_t first = (std::int64_t{1} << m) - 1;
        const std::int64_t last = std::min(end, (std::int64_t{1} << (m + 1)) - 1);
        expected += static_cast<double>(last - first) * std::min(1.0, rule.value / std::ldexp(1.0, m));
    }
    return expected;
}

// The sample depends on the indices alone: a walk that starts anywhere
// (a resumed run, a work unit, a block or doubling boundary) meets the same
// sampled indices as one from the beginning; its size is about the rule's
// (a share of the indices, or value per doubling of the trial number, with
// every trial below value sampled); 0 samples nothing and 1 everything.
TEST(AuditSample, IsTheSameFromAnyStartAndHasTheSizeAsked) {
    struct Case {
        AuditRule rule;
        std::int64_t end;
    };
    const Case cases[] = {
        {{false, 1e-2}, 200000},   {{false, 1e-3}, 3000000}, {{false, 3e-5}, 60000000},
        {{true, 0.3}, 1LL << 40},  {{true, 2.0}, 1LL << 50}, {{true, 40.0}, 5000000},
        {{true, 1000.0}, 1LL << 24},
    };
    for (const Case& c : cases) {
        const std::string name = auditRuleText(c.rule);
        const std::vector<std::int64_t> whole = sampledIn(c.rule, 0, c.end);
        const double expected = expectedSample(c.rule, c.end);
        EXPECT_NEAR(static_cast<double>(whole.size()), expected, 5 * std::sqrt(expected) + 1) << name;
        EXPECT_TRUE(std::is_sorted(whole.begin(), whole.end())) << name;
        EXPECT_TRUE(std::adjacent_find(whole.begin(), whole.end()) == whole.end()) << name;
        if (c.rule.perDoubling) {
            // The trials up to value are all sampled.
            for (std::int64_t q = 0; q < static_cast<std::int64_t>(c.rule.value) && q + 1 < c.end; ++q) {
                ASSERT_EQ(whole[static_cast<std::size_t>(q)], q) << name;
            }
        }
        std::vector<std::int64_t> starts = {1, 2, 1023, 1024, 4095, c.end / 3, c.end - 1};
        for (const std::int64_t q : whole) {
            if (starts.size() < 12) starts.push_back(q);  // a start at a sampled index
        }
        for (const std::int64_t from : starts) {
            std::vector<std::int64_t> tail;
            for (const std::int64_t q : whole) {
                if (q >= from) tail.push_back(q);
            }
            EXPECT_EQ(sampledIn(c.rule, from, c.end), tail) << name << " from " << from;
        }
    }
    EXPECT_TRUE(sampledIn(AuditRule{false, 0.0}, 0, 1000000).empty());
    EXPECT_EQ(sampledIn(AuditRule{false, 1.0}, 5, 9), (std::vector<std::int64_t>{5, 6, 7, 8}));
}

// The sample of a layer of n = 13, past 64 bits: per doubling and by a
// share, the indices drawn lie in the layer and ascend; below 2^62 they
// are those of a layer of 2^62 candidates (a block's draws depend on the
// block alone, so the indices of the layers of n <= 12 are as before); and
// a run that starts past 2^64 draws the tail of the whole sample.
TEST(AuditSample, DrawsPastSixtyFourBitsAsBelow) {
    const WideCount end = candidateCountFor(9321312, 14);  // n = 13, h = 7
    const WideCount twoTo62 = WideCount{1} << 62;
    const WideCount twoTo64 = WideCount{1} << 64;
    // Past 2^64 the rule 0.5 draws about 3.5 indices (seven doublings), a
    // share of 1e-18 about 1900; 0.05, n = 13's default, about 0.35.
    struct Case {
        AuditRule rule;
        bool drawsPast64;
    };
    for (const auto& [rule, drawsPast64] : {Case{{true, 0.5}, true}, Case{{true, 0.05}, false}, Case{{false, 1e-18}, true}}) {
        const std::string name = auditRuleText(rule);
        std::vector<WideCount> whole;
        for (AuditSampler s = startAuditSampler(rule, 0, end); s.next < end; advanceAuditSampler(s)) {
            ASSERT_TRUE(whole.empty() || s.next > whole.back()) << name;
            whole.push_back(s.next);
            ASSERT_LT(whole.size(), 100000U) << name;
        }
        EXPECT_FALSE(whole.empty()) << name;
        if (drawsPast64) {
            EXPECT_GT(whole.back(), twoTo64) << name;
        }
        std::vector<WideCount> below;
        for (AuditSampler s = startAuditSampler(rule, 0, twoTo62); s.next < twoTo62; advanceAuditSampler(s)) {
            below.push_back(s.next);
        }
        std::vector<WideCount> wholeBelow;
        for (const WideCount q : whole) {
            if (q < twoTo62) wholeBelow.push_back(q);
        }
        EXPECT_TRUE(below == wholeBelow) << name;
        std::vector<WideCount> tail;
        for (AuditSampler s = startAuditSampler(rule, twoTo64, end); s.next < end; advanceAuditSampler(s)) {
            tail.push_back(s.next);
        }
        std::vector<WideCount> wholeTail;
        for (const WideCount q : whole) {
            if (q >= twoTo64) wholeTail.push_back(q);
        }
        EXPECT_TRUE(tail == wholeTail) << name;
    }
}

// The rules the sampler draws from, and what it does with the others: a
// share too small to represent samples nothing at once, where it once
// walked some 2^53 blocks; the smallest share walks the largest range in
// a few blocks; the text of a rule reads back exactly.
TEST(AuditSample, RefusesRulesItCannotDrawFromAndBoundsItsWalk) {
    struct Case {
        AuditRule rule;
        bool valid;
    };
    const Case cases[] = {
        {{false, 0.0}, true},    {{false, 1.0}, true},     {{false, 1e-18}, true},  {{false, 9e-19}, false},
        {{false, 1e-309}, false}, {{false, -0.5}, false},  {{false, 1.5}, false},   {{true, 0.25}, true},
        {{true, 1e6}, true},     {{true, 0.0}, false},     {{true, 2e6}, false},    {{true, -1.0}, false},
    };
    constexpr std::int64_t kLargest = std::int64_t{1} << 62;
    for (const Case& c : cases) {
        const std::string name = auditRuleText(c.rule);
        EXPECT_EQ(auditRuleValid(c.rule), c.valid) << name;
        const AuditSampler s = startAuditSampler(c.rule, kLargest / 2, kLargest);
        if (!c.valid) {
            EXPECT_EQ(s.next, kWideCountMax) << name;
        }
        AuditRule back{};
        EXPECT_EQ(parseAuditRule(name, back), c.valid) << name;
        if (c.valid) {
            EXPECT_TRUE(sameAuditRule(back, c.rule)) << name;
        }
    }
    // The smallest share over the largest range: a few blocks, and about
    // 4.6 sampled indices, never one at or past the end.
    const std::vector<std::int64_t> few = sampledIn(AuditRule{false, 1e-18}, 0, kLargest);
    EXPECT_LT(few.size(), 30U);
    for (const std::int64_t q : few) EXPECT_LT(q, kLargest);
    for (const char* text : {"share", "share 1e-309", "share nan", "share inf", "share 0x1p-3", "share  0.5",
                             "per_doubling 0", "fraction 0.5", "per_doubling 1e6 2"}) {
        AuditRule back{};
        EXPECT_FALSE(parseAuditRule(text, back)) << text;
    }
}

// candidateAt walks the candidate order back from an index: every
// candidate of a small layer, in order, and none past the last.
TEST(AuditSample, EachIndexGivesItsCandidate) {
    const auto list = listOf(6);
    for (const std::int32_t h : {1, 2, 4}) {
        EngineLayer layer;
        orderLayer(list->lattice, h, layer);
        const std::int64_t total = candidatesBefore(layer, searchEnd(layer));
        std::int64_t index = 0;
        for (std::int32_t i = 1; i <= layer.R; ++i) {
            for (std::int32_t j = i + 1; j <= layer.L - 2; ++j) {
                for (std::int32_t k = j + 1; k <= layer.L - 1; ++k) {
                    for (std::int32_t l = k + 1; l <= layer.L; ++l, ++index) {
                        std::int32_t p[4] = {0, 0, 0, 0};
                        ASSERT_TRUE(candidateAt(layer, index, p)) << index;
                        ASSERT_EQ(std::vector<std::int32_t>(p, p + 4), (std::vector<std::int32_t>{i, j, k, l}))
                            << "h = " << h << " index " << index;
                    }
                }
            }
        }
        EXPECT_EQ(index, total) << "h = " << h;
        std::int32_t p[4] = {0, 0, 0, 0};
        EXPECT_FALSE(candidateAt(layer, total, p));
        EXPECT_FALSE(candidateAt(layer, -1, p));
    }
}

// The first generating set of n = 6, h = 2 (the search's YES at trial 16241).
constexpr std::int32_t kGenerating6[4] = {4, 21, 63, 118};

// A candidate presented as rejected that generates is a disagreement, one
// that falls short is not; a stop before the answer counts nothing.
TEST(BatchAudit, AGeneratingSetPresentedAsRejectedIsADisagreement) {
    const auto list = listOf(6);
    EngineLayer layer;
    orderLayer(list->lattice, 2, layer);
    AuditRun run = startAudit(*list, layer, AuditRule{false, 1.0}, 0);
    const std::int32_t fallsShort[4] = {4, 21, 63, 64};
    EXPECT_TRUE(auditCandidate(run, 7, fallsShort, nullptr));
    EXPECT_EQ(run.audited, 1);
    EXPECT_EQ(run.disagreements, 0);
    EXPECT_TRUE(auditCandidate(run, 16240, kGenerating6, nullptr));
    EXPECT_TRUE(auditCandidate(run, 8, fallsShort, nullptr));
    EXPECT_EQ(run.audited, 3);
    EXPECT_EQ(run.disagreements, 1);
    EXPECT_EQ(run.firstIndex, 16240);
    for (int q = 0; q < 4; ++q) EXPECT_EQ(run.firstRanks[q], kGenerating6[q]);
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(auditCandidate(run, 16240, kGenerating6, &stop));
    EXPECT_EQ(run.audited, 3);
    EXPECT_EQ(run.disagreements, 1);
}

// A stop during the audit of a range leaves the run as it was before the
// range and refuses every later range (also one without a sampled
// candidate), so that the caller keeps the state of the last range audited
// whole and counts no rejected candidate whose sample was not decided.
TEST(BatchAudit, AStopCutsItsRangeAndEveryLaterOne) {
    const auto list = listOf(6);
    EngineLayer layer;
    orderLayer(list->lattice, 2, layer);
    AuditRun run = startAudit(*list, layer, AuditRule{false, 1.0}, 0);
    ASSERT_TRUE(auditRejected(run, 10, nullptr));
    EXPECT_EQ(run.audited, 10);
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(auditRejected(run, 10, &stop));
    EXPECT_TRUE(run.cut);
    EXPECT_EQ(run.audited, 10);
    EXPECT_EQ(run.reported, 10);
    EXPECT_EQ(run.sampler.next, 10);
    EXPECT_FALSE(auditRejected(run, 0, nullptr));
    EXPECT_FALSE(auditRejected(run, 5, nullptr));
    EXPECT_EQ(run.audited, 10);
    EXPECT_EQ(run.reported, 10);
}

// The audit fed by the engine's commits, as quartex-batch feeds it.
void auditCommit(void* context, WideCount rejects, SearchPoint, const DecidedBy&) {
    EXPECT_TRUE(auditRejected(*static_cast<AuditRun*>(context), rejects, nullptr));
}

// Every height of n = 6 and 7 from the start and resumed half way to its
// verdict, at one
// and two threads: the audit decides again exactly the sampled candidates
// before the verdict (all rejected, every rule's among them), none of which
// generates (a soundness check of the shortcuts on a sample of their
// rejects), and never those before a resumed run's start.
TEST(BatchAudit, DecidesTheSampledRejectedCandidatesAtAnyThreads) {
    constexpr AuditRule kRules[] = {{false, 0.01}, {true, 3.0}};
    for (const std::int32_t n : {6, 7}) {
        const auto list = listOf(n);
        for (std::int32_t h = 1; h <= n - 2; ++h) {
            EngineLayer layer;
            orderLayer(list->lattice, h, layer);
            // A resumed run starts before the verdict: past a generating set
            // the copies of it are rejected as copies (decision.h).
            SearchRequest whole{h, 1, nullptr, nullptr, nullptr, SearchPoint{1, 2, 3}, &list->lattice, &layer};
            const SearchPoint middle = pointAfter(layer, SearchPoint{1, 2, 3}, runSearchEngine(whole).rejected / 2);
            for (const SearchPoint start : {SearchPoint{1, 2, 3}, middle}) {
                const std::int64_t from = candidatesBefore(layer, start);
                for (const int threads : {1, 2}) {
                    for (const AuditRule rule : kRules) {
                        AuditRun run = startAudit(*list, layer, rule, from);
                        SearchRequest request{h, threads, nullptr, auditCommit, &run, start, &list->lattice, &layer};
                        const SearchOutcome outcome = runSearchEngine(request);
                        const std::string where = "n = " + std::to_string(n) + " h = " + std::to_string(h) + " from " +
                                                  std::to_string(from) + " threads " + std::to_string(threads) +
                                                  " " + auditRuleText(rule);
                        EXPECT_EQ(run.reported, outcome.rejected) << where;
                        EXPECT_EQ(run.audited, static_cast<std::int64_t>(sampledIn(rule, from, outcome.rejected).size()))
                            << where;
                        EXPECT_EQ(run.disagreements, 0) << where;
                    }
                }
            }
        }
    }
}

// A wrong shortcut for the test: rejects every candidate that generates.
bool rejectsGeneratingSets(const void* context, const std::int32_t ranks[4]) {
    const BatchList& list = *static_cast<const BatchList*>(context);
    WideWord words[4];
    for (int q = 0; q < 4; ++q) words[q] = list.words[static_cast<std::size_t>(ranks[q])];
    return generatesByWords(words, 4, list.n);
}

// Without the audit the wrong shortcut turns the YES of n = 6, h = 2 into a
// wrong answer; with it the search ends as an internal error with no
// record; with the shortcut gone the same run answers.
TEST(BatchAudit, AWrongShortcutIsCaughtAndNoAnswerIsGiven) {
    const auto list = listOf(6);
    SearchOptions options{6, {2}, 1, RecordFormat::tsv, true, "", 60.0, false, "", ""};
    options.extraRule = rejectsGeneratingSets;
    options.extraRuleContext = list.get();
    struct Case {
        double audit;
        bool wrongRule;
        int status;
        const char* out;   // in the record line, "" for no output
        const char* err;   // in standard error
    };
    const Case cases[] = {
        {0.0, true, kAnsweredStatus, "\n6\t2\tNO\t\t81375\t81375\t", ""},
        {1.0, true, kInternalErrorStatus, "",
         "quartex-batch: internal error: the audit of n = 6 h = 2 found "},
        {1.0, false, kAnsweredStatus, "\n6\t2\tYES\t16241\t81375\t16240\t", ""},
    };
    for (const Case& c : cases) {
        options.audit = c.audit;
        options.extraRule = c.wrongRule ? rejectsGeneratingSets : nullptr;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = runSearchCommand(options);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << err;
        if (std::string(c.out).empty()) {
            EXPECT_EQ(out, "");
        } else {
            EXPECT_NE(out.find(c.out), std::string::npos) << out;
        }
        EXPECT_NE(err.find(c.err), std::string::npos) << err;
    }
}

}  // namespace

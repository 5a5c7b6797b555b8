// The rule by which a search's audit (audit.h) samples its rejected
// candidates, as a value: a checkpoint keeps it from the first run on, and
// --audit names one. The sampler itself is the audit's.
#pragma once

#include <cstdint>
#include <string>

// How a search's sample is drawn. Both rules give each candidate its own
// chance, by its trial number t (its index + 1) alone:
// - share: probability `value` for every candidate (--audit FRACTION);
// - perDoubling (the default): probability min(1, value / 2^m) for the
//   trials 2^m to 2^(m+1) - 1, so that each doubling of the trial numbers
//   holds `value` sampled candidates on average, and a search that rejects
//   R candidates audits about value * (log2 R + 1). A uniform share small
//   enough for the fastest heights (1e12 rejects a second at n = 12) audits
//   nothing at the others; the search's time grows with its rejects far more
//   slowly than the rejects do, so a sample per doubling costs about the
//   same share of a short search as of a long one.
struct AuditRule {
    bool perDoubling;
    double value;  // share: 0 (none) or kSmallestAuditShare to 1; perDoubling: kAuditPerDoublingRange
};

// Shares below this are refused: the largest layer (n = 12, h = 7, 5.7e18
// candidates) would have about five sampled candidates, and below some
// 1e-300 the geometric draws of the sampler cannot be represented.
inline constexpr double kSmallestAuditShare = 1e-18;
// The values a perDoubling rule may take (a checkpoint's is checked).
inline constexpr double kSmallestAuditPerDoubling = 1e-6;
inline constexpr double kLargestAuditPerDoubling = 1e6;

// True when rule is one the sampler draws from (the ranges above, or the
// share 0). Reads rule.
bool auditRuleValid(AuditRule rule);

// The rule audited by default at n: perDoubling, with the largest value
// that keeps the audit under about 2 % of a search's time at the heights
// measured (see the table in audit.cpp).
AuditRule defaultAuditRule(std::int32_t n);

// The rule of the checkpoints of formats 1 to 3, which did not keep theirs:
// the uniform share that was then the default at n.
AuditRule formerDefaultAuditRule(std::int32_t n);

// The rule as text, "share F" or "per_doubling A" (F and A exact, %.17g),
// and back: false when text is neither or its value is outside the rule's
// range (auditRuleValid).
std::string auditRuleText(AuditRule rule);
bool parseAuditRule(const std::string& text, AuditRule& rule);

// The rule as the user reads it: "a share of F" or "A per doubling of the
// trial number".
std::string describeAuditRule(AuditRule rule);

// True when a and b draw the same sample.
bool sameAuditRule(AuditRule a, AuditRule b);

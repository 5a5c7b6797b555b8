// The rules of the audit's sample as values: their ranges, their defaults
// by n, and their text in checkpoints and messages (audit_rule.h).
#include "audit_rule.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "number_text.h"

bool auditRuleValid(AuditRule rule) {
    if (rule.perDoubling) return rule.value >= kSmallestAuditPerDoubling && rule.value <= kLargestAuditPerDoubling;
    return rule.value == 0.0 || (rule.value >= kSmallestAuditShare && rule.value <= 1.0);
}

AuditRule formerDefaultAuditRule(std::int32_t n) {
    // The shares this program audited by default until it kept its rule in
    // its checkpoints (format 4): the largest that kept the fastest height
    // of each n under 2 % of its time, which left most heights of n = 10 to
    // 12 with no sampled candidate at all.
    struct Entry {
        std::int32_t n;
        double share;
    };
    constexpr Entry kTable[] = {
        {7, 1e-4}, {8, 1e-7}, {9, 5e-8}, {10, 1e-11}, {11, 3e-12}, {12, 1e-14},
    };
    for (const Entry& e : kTable) {
        if (n <= e.n) return AuditRule{false, e.share};
    }
    return AuditRule{false, kTable[std::size(kTable) - 1].share};
}

AuditRule defaultAuditRule(std::int32_t n) {
    // Value candidates a doubling of the trial number: a search that rejects
    // R candidates audits about value * (log2 R + 1) of them, mostly of small
    // trial numbers within each doubling, whose closures are among the
    // cheapest. Measured on one thread (bench/audit_bench.cpp N H REJECTED
    // default, the whole sample of a search that rejects REJECTED; the
    // searches with --audit 0), per height:
    //   n = 9:  13 to 15 candidates at 0.04 to 0.06 ms, 1 ms, every search
    //           under 0.11 s (all heights 6 ms in 0.18 s).
    //   n = 10: 14 to 20 candidates at 0.12 to 0.3 ms, 2 to 4 ms; h = 4
    //           (2.1 s) 3 ms, 0.15 %; h = 5 (0.95 s) 4 ms, 0.4 %.
    //   n = 11: 0.2 gives 4 to 8 candidates at 2.6 to 3.2 ms, 14 to 20 ms;
    //           h = 3 (0.85 s) 2.4 %, h = 5 (1.2 s) 1.9 %, h = 8 (1.1 s)
    //           1.8 %, h = 7 (2.9 s) 0.5 %, h = 6 (12 s) 0.1 %; h = 4 is far
    //           longer, h = 1, 2 and 9 far shorter with 1 to 4 candidates.
    //   n = 12: one closure 55 ms (h = 4 and 9); 0.05 gives about two
    //           candidates, 0.12 s, under 2 % from searches of about 6 s on
    //           (h = 3 takes 0.8 s: 14 %).
    // n up to 8: every search is under 0.1 s; the value of n = 9 to 10 audits
    // a few milliseconds there.
    struct Entry {
        std::int32_t n;
        double perDoubling;
    };
    constexpr Entry kTable[] = {
        {10, 0.5}, {11, 0.2}, {12, 0.05},
    };
    for (const Entry& e : kTable) {
        if (n <= e.n) return AuditRule{true, e.perDoubling};
    }
    return AuditRule{true, kTable[std::size(kTable) - 1].perDoubling};
}

std::string auditRuleText(AuditRule rule) {
    char value[40];
    std::snprintf(value, sizeof value, "%.17g", rule.value);
    return std::string(rule.perDoubling ? "per_doubling " : "share ") + value;
}

bool parseAuditRule(const std::string& text, AuditRule& rule) {
    const std::size_t space = text.find(' ');
    if (space == std::string::npos) return false;
    const std::string kind = text.substr(0, space);
    const std::string value = text.substr(space + 1);
    if (kind != "share" && kind != "per_doubling") return false;
    // Plain decimal digits only: no blanks, hexadecimal, inf or nan.
    if (value.empty() || value.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
    double v = 0;
    if (!readDecimal(value, v)) return false;
    const AuditRule read{kind == "per_doubling", v};
    if (!auditRuleValid(read)) return false;
    rule = read;
    return true;
}

std::string describeAuditRule(AuditRule rule) {
    char value[40];
    std::snprintf(value, sizeof value, "%.17g", rule.value);
    return rule.perDoubling ? std::string(value) + " per doubling of the trial number"
                            : std::string("a share of ") + value;
}

bool sameAuditRule(AuditRule a, AuditRule b) {
    return a.perDoubling == b.perDoubling && a.value == b.value;
}

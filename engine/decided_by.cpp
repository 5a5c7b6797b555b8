/*
 * Looks up a rule's name, empty for numbers out of range.
 */
#include "decided_by.h"

const char* decisionRuleName(int rule) {
    // Must keep the order of DecisionRule, whose value is the index.
    static const char* const kNames[kDecisionRules] = {
        "orbit", "too_few_move", "closure_of_three", "anchored_pair", "split", "fixed", "anchored_set",
        "compatible_map", "remembered", "closure", "earlier_run",
    };
    return rule >= 0 && rule < kDecisionRules ? kNames[rule] : "";
}

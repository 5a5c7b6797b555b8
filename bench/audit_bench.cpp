// Times the audit's decision again of rejected candidates (the plain
// closure on words, audit.h) at n, over a sample of the candidates before
// the given trial of a height (every candidate before a search's verdict is
// rejected): the cost that the default rule of audit.cpp is set from.
//
//   audit_bench N H REJECTED [SAMPLES|default]
//
// REJECTED is the search's rejected count (its record's field). SAMPLES
// (default 200) draws a share that samples about that many; "default"
// decides the sample of the default rule of N, the audit's whole cost in a
// search that rejects REJECTED candidates.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "audit.h"
#include "engine_lattice.h"
#include "memory_list.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: audit_bench N H REJECTED [SAMPLES|default]\n");
        return 2;
    }
    const auto n = static_cast<std::int32_t>(std::atoi(argv[1]));
    const auto h = static_cast<std::int32_t>(std::atoi(argv[2]));
    const std::int64_t rejected = std::atoll(argv[3]);
    const bool byDefault = argc > 4 && std::strcmp(argv[4], "default") == 0;
    const std::int64_t samples = argc > 4 && !byDefault ? std::atoll(argv[4]) : 200;
    auto list = std::make_unique<BatchList>();
    std::string fault;
    if (!buildBatchList(n, *list, fault)) {
        std::fprintf(stderr, "audit_bench: %s\n", fault.c_str());
        return 1;
    }
    EngineLayer layer;
    orderLayer(list->lattice, h, layer);
    // The default rule, or a share that draws about SAMPLES candidates from
    // the rejected ones.
    const AuditRule rule =
        byDefault ? defaultAuditRule(n)
                  : AuditRule{false, std::min(1.0, static_cast<double>(samples) / static_cast<double>(rejected))};
    AuditRun run = startAudit(*list, layer, rule, 0);
    const auto start = std::chrono::steady_clock::now();
    auditRejected(run, rejected, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("n=%d h=%d rule=%s audited=%lld disagreements=%lld seconds=%.3f mean_ms=%.3f\n", n, h,
                auditRuleText(rule).c_str(), static_cast<long long>(run.audited),
                static_cast<long long>(run.disagreements), seconds,
                run.audited > 0 ? 1e3 * seconds / static_cast<double>(run.audited) : 0.0);
    return run.disagreements == 0 ? 0 : 1;
}

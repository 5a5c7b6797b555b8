#include "found_check.h"

#include <vector>

#include "certificate.h"

CheckOutcome checkFoundSet(const BatchList& list, const Rank* ranks, const std::atomic<bool>* stop, int threads) {
    // A stop asked for when the check begins comes before it, as before
    // every phase of a run: the set stays found and not yet checked.
    if (stop != nullptr && stop->load()) return CheckOutcome::stopped;
    WideWord words[kCertificateGenerators];
    bool distinct = true;
    for (int q = 0; q < kCertificateGenerators; ++q) {
        words[q] = list.words[static_cast<std::size_t>(ranks[q])];
        for (int p = 0; p < q; ++p) distinct = distinct && ranks[p] != ranks[q];
    }
    // The builder asks for four different generators; a set with a repeated
    // member (a damaged checkpoint's) goes to the closure.
    Certificate certificate;
    if (distinct && buildCertificate(list.lattice, ranks, certificate)) {
        std::vector<CheckStep> steps;
        steps.reserve(certificate.steps.size());
        for (const CertificateStep& step : certificate.steps) {
            steps.push_back(CheckStep{step.left, step.right, step.op == CertificateOp::meet});
        }
        if (certificateGenerates(words, kCertificateGenerators, steps.data(), steps.size(), list.n)) {
            return CheckOutcome::generates;
        }
    }
    return checkGeneration(words, kCertificateGenerators, list.n, stop, threads);
}

// Times the certificate of one generating set: the closure by term depth,
// the backward slice and the text, on the list quartex-batch builds (the
// list itself is not timed).
//
//   certificate_bench N P1 P2 P3 P4 [RUNS]
// Prints one line: n steps depth seconds (the median of RUNS builds,
// default 5), or "not generating".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "certificate.h"
#include "certificate_file.h"
#include "memory_list.h"
#include "partition_text.h"

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: certificate_bench N P1 P2 P3 P4 [RUNS]\n");
        return 2;
    }
    const int n = std::atoi(argv[1]);
    const int runs = argc > 6 ? std::max(1, std::atoi(argv[6])) : 5;
    if (n < kMinN || n > kEngineMaxN) return 2;
    const auto list = std::make_unique<BatchList>();
    std::string fault;
    if (!buildBatchList(n, *list, fault)) {
        std::fprintf(stderr, "certificate_bench: %s\n", fault.c_str());
        return 2;
    }
    Rank ranks[4];
    for (int q = 0; q < 4; ++q) {
        WideWord word;
        std::string reason;
        if (!parseBatchPartition(argv[2 + q], n, word, reason)) {
            std::fprintf(stderr, "certificate_bench: %s: %s\n", argv[2 + q], reason.c_str());
            return 2;
        }
        ranks[q] = rankOfWord(*list, word);
    }
    std::vector<double> seconds;
    Certificate certificate{};
    std::size_t textLength = 0;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        if (!buildCertificate(list->lattice, ranks, certificate)) {
            std::puts("not generating");
            return 1;
        }
        textLength = certificateText(certificate, *list).size();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(seconds.begin(), seconds.end());
    std::printf("%d %zu %d %.4f %zu\n", n, certificate.steps.size(), certificate.depth, seconds[seconds.size() / 2],
                textLength);
    return 0;
}

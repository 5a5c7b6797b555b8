// Times the writing of one checkpoint (a new file, flushed to disk, renamed
// over the old one), the only cost a checkpoint adds to a search.
//
//   checkpoint_bench FOLDER [WRITES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "checkpoint.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: checkpoint_bench FOLDER [WRITES]\n");
        return 2;
    }
    const std::string path = std::string(argv[1]) + "/bench.checkpoint";
    const int writes = argc > 2 ? std::atoi(argv[2]) : 100;
    Checkpoint c{9, 3, 0x0123456789abcdefULL, SearchPoint{1, 129, 1198}, 425047884, false, {0, 0, 0, 0}, 2.166, DecidedBy{}};
    std::vector<double> ms;
    for (int q = 0; q < writes; ++q) {
        c.rejected += q;
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        if (!writeCheckpointFile(path, c, error)) {
            std::fprintf(stderr, "checkpoint_bench: %s\n", error.c_str());
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("writes=%d median_ms=%.3f p90_ms=%.3f max_ms=%.3f\n", writes, ms[ms.size() / 2],
                ms[ms.size() * 9 / 10], ms.back());
    std::remove(path.c_str());
    return 0;
}

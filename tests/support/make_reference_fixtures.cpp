// Writes the brute-force reference's answers for one n into a folder
// (tests/data/reference holds those of n = 4 to 6):
//
//   make_reference_fixtures N THREADS FOLDER
//
// profiles-N.tsv: every profile of Eq(N) (heights 1..N-2) without a filter,
// with --not-antichain (profiles of two heights or more), and with
// --containing P for P each type representative of heights 1 and 2 (the
// profiles that hold P's height); counts-N.tsv: the generating 4-subsets of
// Eq(N) by profile with their orbits. Not run by the tests: they read the
// files and recompute the cheap ones.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "plain_reference.h"
#include "reference_files.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_reference_fixtures N THREADS FOLDER\n");
        return 2;
    }
    const int n = std::atoi(argv[1]);
    const int threads = std::atoi(argv[2]);
    const std::string folder = argv[3];
    const PlainLattice e = makePlainLattice(n);

    std::vector<ProfileQuery> queries;
    std::vector<std::array<int, 4>> profiles = allProfiles(n);
    for (const auto& h : profiles) queries.push_back({h, false, 0});
    for (const auto& h : profiles) {
        if (h[0] != h[3]) queries.push_back({h, true, 0});
    }
    for (int hp = 1; hp <= 2 && hp <= n - 2; ++hp) {
        int R = 0;
        const std::vector<int> prepared = plainPreparedLayer(e, hp, R);
        for (int i = 1; i <= R; ++i) {
            for (const auto& h : profiles) {
                if (h[0] == hp || h[1] == hp || h[2] == hp || h[3] == hp) queries.push_back({h, false, prepared[static_cast<std::size_t>(i)]});
            }
        }
    }
    std::vector<ProfileAnswer> answers(queries.size());
    std::vector<std::thread> pool;
    for (int part = 0; part < threads; ++part) {
        pool.emplace_back([&, part] {
            for (std::size_t q = static_cast<std::size_t>(part); q < queries.size(); q += static_cast<std::size_t>(threads))
                answers[q] = plainProfileSearch(e, queries[q]);
        });
    }
    for (auto& t : pool) t.join();
    {
        std::ofstream out(folder + "/profiles-" + std::to_string(n) + ".tsv");
        out << kProfileFixtureHeader << '\n';
        for (std::size_t q = 0; q < queries.size(); ++q) out << profileFixtureLine(e, queries[q], answers[q]) << '\n';
    }
    const auto counts = plainCountAll(e, threads);
    std::ofstream out(folder + "/counts-" + std::to_string(n) + ".tsv");
    out << kCountFixtureHeader << '\n';
    for (const auto& h : profiles) {
        const auto at = counts.find(h);
        out << countFixtureLine(n, h, at == counts.end() ? ProfileCount{} : at->second) << '\n';
    }
    // Profiles with the bottom or the top: the argument says none generates;
    // the plain count closed them too, so any such set is a fault.
    for (const auto& [h, c] : counts) {
        if (h[0] == 0 || h[3] == n - 1) {
            std::fprintf(stderr, "a set with the bottom or the top generates: %s\n", profileName(h).c_str());
            return 1;
        }
    }
    return 0;
}

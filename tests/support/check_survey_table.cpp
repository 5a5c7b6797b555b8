// Holds the records of a survey table of n = 4 to 7 (results/survey-*.tsv)
// against the brute-force reference: for a YES the first generating
// candidate of the profile in the documented order, its trial and its set,
// found by walking the candidates and closing them plainly up to the first
// that generates; for a NO (with --no) every candidate closed, none
// generating (minutes at n = 7).
//
//   check_survey_table FILE [--no]
//
// Prints one line per record checked and a summary; exit status 1 at the
// first disagreement.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plain_reference.h"
#include "reference_files.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::string(argv[2]) != "--no")) {
        std::fprintf(stderr, "usage: check_survey_table FILE [--no]\n");
        return 2;
    }
    const bool withNo = argc == 3;
    std::ifstream in(argv[1]);
    std::string line;
    std::getline(in, line);
    PlainLattice e;
    int checked = 0;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
        if (f.size() < 11 || (f[4] != "YES" && !(withNo && f[4] == "NO"))) continue;
        const int n = std::stoi(f[0]);
        if (e.n != n) e = makePlainLattice(n);
        ProfileQuery q;
        std::sscanf(f[1].c_str(), "%d,%d,%d,%d", &q.heights[0], &q.heights[1], &q.heights[2], &q.heights[3]);
        q.notAntichain = f[3] == "not-antichain";
        if (f[3].rfind("containing ", 0) == 0) q.containing = plainRankOf(e, f[3].substr(11));
        q.firstOnly = true;
        const ProfileAnswer a = plainProfileSearch(e, q);
        std::string ranks;
        for (int k = 0; k < 4 && a.trial != 0; ++k) ranks += (k > 0 ? "," : "") + std::to_string(a.first[static_cast<std::size_t>(k)]);
        const bool same = a.trial == 0 ? f[5].empty() && f[10].empty() : std::to_string(a.trial) == f[5] && ranks == f[10];
        std::printf("%s %s %s: survey %s %s, reference %lld %s\n", same ? "ok" : "DIFFERENT", f[1].c_str(), f[3].c_str(),
                    f[5].c_str(), f[10].c_str(), static_cast<long long>(a.trial), ranks.c_str());
        if (!same) return 1;
        ++checked;
    }
    std::printf("%d %s records agree with the reference\n", checked, withNo ? "YES and NO" : "YES");
    return 0;
}

// The certificate builder: its steps compute what they claim and are all
// needed; the depth is the least possible where the closure by depth
// decides it, against a plain closure level by level; a set that does not
// generate has none; file names for several answers.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "certificate.h"
#include "certificate_file.h"
#include "memory_list.h"
#include "partition_text.h"

namespace {

std::unique_ptr<BatchList> listOf(int n) {
    auto list = std::make_unique<BatchList>();
    std::string fault;
    EXPECT_TRUE(buildBatchList(n, *list, fault)) << fault;
    return list;
}

void ranksOf(const BatchList& list, const std::vector<std::string>& texts, Rank* ranks) {
    for (int q = 0; q < 4; ++q) {
        WideWord word;
        std::string reason;
        ASSERT_TRUE(parseBatchPartition(texts[static_cast<std::size_t>(q)], list.n, word, reason)) << reason;
        ranks[q] = rankOfWord(list, word);
    }
}

// The least term depth of every atom, by a plain closure level by level:
// level k holds what the members of levels below k give by one join or meet
// and no earlier level holds. The deepest atom's level.
int deepestAtomLevel(const EngineLattice& lattice, const Rank* generators) {
    std::map<Rank, int> level;
    for (int q = 0; q < 4; ++q) level[generators[q]] = 0;
    int atoms = 0;
    int deepest = 0;
    for (int k = 1; atoms < lattice.atomTotal; ++k) {
        std::vector<Rank> known;
        for (const auto& [r, l] : level) known.push_back(r);
        std::set<Rank> fresh;
        for (const Rank x : known) {
            for (const Rank y : known) {
                for (const Rank z : {meetRank(lattice.blocks, x, y), joinRank(lattice.blocks, x, y)}) {
                    if (level.count(z) == 0) fresh.insert(z);
                }
            }
        }
        if (fresh.empty()) return -1;
        for (const Rank z : fresh) {
            level[z] = k;
            if (lattice.isAtom[static_cast<std::size_t>(z)]) {
                ++atoms;
                deepest = k;
            }
        }
    }
    return deepest;
}

Rank rankOfNode(const Certificate& c, std::int32_t node) {
    return node < kCertificateGenerators ? c.generator[node] : c.steps[stepOfNode(node)].rank;
}

// Steps that compute what they say, each needed by an atom or a later step,
// and a node for every atom that yields that atom.
void expectSound(const EngineLattice& lattice, const Certificate& c) {
    std::vector<int> used(c.steps.size() + kCertificateGenerators, 0);
    for (std::size_t k = 0; k < c.steps.size(); ++k) {
        const CertificateStep& s = c.steps[k];
        ASSERT_LT(s.left, nodeOfStep(k));
        ASSERT_LT(s.right, nodeOfStep(k));
        const Rank x = rankOfNode(c, s.left);
        const Rank y = rankOfNode(c, s.right);
        EXPECT_EQ(s.rank, s.op == CertificateOp::join ? joinRank(lattice.blocks, x, y) : meetRank(lattice.blocks, x, y));
        ++used[static_cast<std::size_t>(s.left)];
        ++used[static_cast<std::size_t>(s.right)];
    }
    const int n = lattice.n;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const std::int32_t node = c.atomNode[static_cast<std::size_t>(i * n + j)];
            ASSERT_GE(node, 0) << "atom " << i + 1 << " " << j + 1;
            const ElementMask* masks = blocksOf(lattice.blocks, rankOfNode(c, node));
            EXPECT_EQ(masks[i], (1U << i) | (1U << j));
            EXPECT_TRUE(lattice.isAtom[static_cast<std::size_t>(rankOfNode(c, node))]);
            ++used[static_cast<std::size_t>(node)];
        }
    }
    for (std::size_t k = 0; k < c.steps.size(); ++k) EXPECT_GT(used[nodeOfStep(k)], 0) << "step " << k + 1;
}

struct GeneratingSet {
    int n;
    std::vector<std::string> partitions;
    bool leastDepth;  // the closure by depth decides it, so the depth is the least
};

// Sets found by quartex-batch search; n = 8, h = 3 outgrows the closure by
// depth and is certified by the descent by pairs.
const GeneratingSet kSets[] = {
    {4, {"1 0 2 3 4 0", "1 2 0 3 4 0", "1 2 3 0 4 0", "1 3 0 2 4 0"}, true},
    {5, {"1 0 2 0 3 4 5 0", "1 0 2 3 0 4 5 0", "1 2 0 3 4 0 5 0", "1 4 0 2 5 0 3 0"}, true},
    {6, {"1 0 2 0 3 4 5 6 0", "1 0 2 3 5 0 4 6 0", "1 2 3 0 4 0 5 6 0", "1 5 0 2 6 0 3 4 0"}, true},
    {7, {"1 0 2 0 3 4 5 6 7 0", "1 0 2 3 4 0 5 6 7 0", "1 3 5 0 2 4 6 0 7 0", "1 6 0 2 3 7 0 4 5 0"}, true},
    {8, {"1 0 2 0 3 0 4 0 5 6 7 8 0", "1 0 2 3 4 5 0 6 0 7 0 8 0", "1 2 0 3 6 0 4 7 0 5 0 8 0",
         "1 3 0 2 7 0 4 8 0 5 0 6 0"}, false},
};

TEST(Certificate, StepsAreRightAndNeededAndTheDepthIsLeastWhereTheClosureDecides) {
    for (const GeneratingSet& set : kSets) {
        SCOPED_TRACE("n = " + std::to_string(set.n));
        const auto list = listOf(set.n);
        Rank ranks[4];
        ranksOf(*list, set.partitions, ranks);
        Certificate c{};
        ASSERT_TRUE(buildCertificate(list->lattice, ranks, c));
        for (int q = 0; q < 4; ++q) EXPECT_EQ(c.generator[q], ranks[q]);
        expectSound(list->lattice, c);
        int deepest = 0;
        for (const CertificateStep& s : c.steps) deepest = std::max(deepest, s.depth);
        EXPECT_EQ(c.depth, deepest);
        if (set.leastDepth) {
            EXPECT_EQ(c.depth, deepestAtomLevel(list->lattice, ranks));
        }
    }
}

TEST(Certificate, ASetThatDoesNotGenerateHasNone) {
    const auto list = listOf(5);
    Rank ranks[4];
    // Each block lies within {1,2} or {3,4,5}: the sublattice keeps them
    // apart. The closure by depth ends without every atom, the descent by
    // pairs stalls, and the whole closure says no.
    ranksOf(*list, {"12", "34", "12|345", "45"}, ranks);
    Certificate c{};
    EXPECT_FALSE(buildCertificate(list->lattice, ranks, c));
}

TEST(Certificate, FileNamesOfSeveralAnswers) {
    const std::pair<const char*, const char*> cases[] = {
        {"cert.txt", "cert.h3.txt"}, {"cert", "cert.h3"}, {"dir.d/cert", "dir.d/cert.h3"},
        {".cert", ".cert.h3"},       {"a/b.c.txt", "a/b.c.h3.txt"},
    };
    for (const auto& [file, expected] : cases) EXPECT_EQ(certificateFileFor(file, "h3"), expected) << file;
}

}  // namespace

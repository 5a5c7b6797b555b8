#include "certificate.h"

#include <algorithm>

namespace {

// The pairs the closure by depth may combine before the descent by pairs
// takes over: a tenth of a second or two. The generating sets of n <= 7 and
// some of n = 8, 9 and 11 stay within it; those of n = 10 do not.
constexpr std::int64_t kDepthBudget = 1000000;

// How a member of the closure was first formed: a step whose operands are
// member positions (generators at positions 0 to 3, with no operands).
struct Formed {
    std::int32_t left;
    std::int32_t right;
    CertificateOp op;
    std::int32_t depth;
};

// The 0-based elements of the two-element block of an atom.
void pairOfAtom(const BlockTables& t, Rank r, int& i, int& j) {
    const ElementMask* masks = t.blockOf + static_cast<std::size_t>(r) * static_cast<std::size_t>(t.n);
    for (int x = 0; x < t.n; ++x) {
        if (__builtin_popcount(masks[x]) == 2) {
            i = x;
            j = 31 - __builtin_clz(masks[x]);
            return;
        }
    }
}

// The members found so far, the position of each rank among them (-1 when
// absent) and how each was formed; sized by the lattice.
struct Members {
    std::vector<Rank> rank;
    std::vector<Formed> formed;
    std::vector<std::int32_t> position;
    std::int32_t atoms;
};

// Adds r formed as how unless it is a member; its position either way.
std::int32_t addMember(Members& m, const EngineLattice& lattice, Rank r, Formed how) {
    std::int32_t& at = m.position[static_cast<std::size_t>(r)];
    if (at >= 0) return at;
    at = static_cast<std::int32_t>(m.rank.size());
    m.rank.push_back(r);
    m.formed.push_back(how);
    m.atoms += lattice.isAtom[static_cast<std::size_t>(r)];
    return at;
}

// The closure in the order of adding: member y with every member before
// it, meet first, until every atom is present or the pairs combined exceed
// budget (0: no bound). True when every atom is present.
bool closeByDepth(Members& m, const EngineLattice& lattice, std::int64_t budget) {
    const BlockTables tables = tablesOf(lattice.blocks);
    std::int64_t pairs = 0;
    for (std::int32_t y = 1; y < static_cast<std::int32_t>(m.rank.size()) && m.atoms < lattice.atomTotal; ++y) {
        if (budget > 0 && pairs > budget) return false;
        pairs += y;
        const std::int32_t depth = m.formed[static_cast<std::size_t>(y)].depth + 1;
        for (std::int32_t x = 0; x < y && m.atoms < lattice.atomTotal; ++x) {
            const Rank rx = m.rank[static_cast<std::size_t>(x)];
            const Rank ry = m.rank[static_cast<std::size_t>(y)];
            addMember(m, lattice, meetRank(tables, rx, ry), Formed{x, y, CertificateOp::meet, depth});
            addMember(m, lattice, joinRank(tables, rx, ry), Formed{x, y, CertificateOp::join, depth});
        }
    }
    return m.atoms == lattice.atomTotal;
}

// The descent by pairs. For each pair {i, j} of elements it keeps least[i,j],
// the least member found so far in which i and j share a block; every
// member offered lowers least[i,j] to its meet with it for each pair it
// joins. A round offers the joins and meets of any two of the generators
// and the current least members. In a sublattice S, the least member with
// i and j in one block is the meet of all such members, and S is Eq(n)
// exactly when each of these is the atom {i, j}; the descent reaches them
// through a few dozen members where the whole closure up to the atoms may
// hold most of Eq(n). True when every least[i,j] is the atom; false when a
// round changes none and some is not (the caller then closes in full).
bool descendByPairs(Members& m, const EngineLattice& lattice) {
    const BlockTables tables = tablesOf(lattice.blocks);
    const std::int32_t n = lattice.n;
    std::vector<std::int32_t> least(static_cast<std::size_t>(n * n), -1);  // by i * n + j, i < j
    bool changed = false;
    const auto offer = [&](std::int32_t x) {
        const ElementMask* masks = tables.blockOf + static_cast<std::size_t>(m.rank[static_cast<std::size_t>(x)]) *
                                                        static_cast<std::size_t>(n);
        for (int i = 0; i < n; ++i) {
            for (std::uint32_t rest = masks[i] & ~((2U << i) - 1); rest != 0; rest &= rest - 1) {
                std::int32_t& at = least[static_cast<std::size_t>(i * n + __builtin_ctz(rest))];
                if (at == x) continue;
                if (at < 0) {
                    at = x;
                    changed = true;
                    continue;
                }
                const Rank lower = meetRank(tables, m.rank[static_cast<std::size_t>(at)], m.rank[static_cast<std::size_t>(x)]);
                if (lower == m.rank[static_cast<std::size_t>(at)]) continue;
                const std::int32_t depth =
                    1 + std::max(m.formed[static_cast<std::size_t>(at)].depth, m.formed[static_cast<std::size_t>(x)].depth);
                at = addMember(m, lattice, lower, Formed{at, x, CertificateOp::meet, depth});
                changed = true;
            }
        }
    };
    for (std::int32_t g = 0; g < kCertificateGenerators; ++g) offer(g);
    std::vector<std::int32_t> pool;
    std::vector<std::uint8_t> inPool;
    while (changed) {
        changed = false;
        bool atoms = true;
        pool.assign(static_cast<std::size_t>(kCertificateGenerators), 0);
        for (std::int32_t g = 0; g < kCertificateGenerators; ++g) pool[static_cast<std::size_t>(g)] = g;
        inPool.assign(m.rank.size(), 0);
        for (std::int32_t i = 0; i < n; ++i) {
            for (std::int32_t j = i + 1; j < n; ++j) {
                const std::int32_t at = least[static_cast<std::size_t>(i * n + j)];
                atoms = atoms && at >= 0 && lattice.isAtom[static_cast<std::size_t>(m.rank[static_cast<std::size_t>(at)])];
                if (at >= kCertificateGenerators && !inPool[static_cast<std::size_t>(at)]) {
                    inPool[static_cast<std::size_t>(at)] = 1;
                    pool.push_back(at);
                }
            }
        }
        if (atoms) return true;
        for (std::size_t v = 1; v < pool.size(); ++v) {
            for (std::size_t u = 0; u < v; ++u) {
                const std::int32_t x = pool[u];
                const std::int32_t y = pool[v];
                const Rank rx = m.rank[static_cast<std::size_t>(x)];
                const Rank ry = m.rank[static_cast<std::size_t>(y)];
                const std::int32_t depth =
                    1 + std::max(m.formed[static_cast<std::size_t>(x)].depth, m.formed[static_cast<std::size_t>(y)].depth);
                offer(addMember(m, lattice, meetRank(tables, rx, ry), Formed{x, y, CertificateOp::meet, depth}));
                offer(addMember(m, lattice, joinRank(tables, rx, ry), Formed{x, y, CertificateOp::join, depth}));
            }
        }
    }
    return false;
}

}  // namespace

bool buildCertificate(const EngineLattice& lattice, const Rank* generators, Certificate& certificate) {
    const BlockTables tables = tablesOf(lattice.blocks);
    const std::int32_t n = lattice.n;
    Members members{{}, {}, std::vector<std::int32_t>(static_cast<std::size_t>(lattice.listCount) + 1, -1), 0};
    for (int g = 0; g < kCertificateGenerators; ++g) {
        addMember(members, lattice, generators[g], Formed{-1, -1, CertificateOp::join, 0});
    }
    if (static_cast<std::int32_t>(members.rank.size()) != kCertificateGenerators) return false;
    // The closure by depth while it stays small; the descent by pairs where
    // it would grow large; the whole closure if the descent stalls.
    const auto restart = [&] {
        for (std::size_t p = kCertificateGenerators; p < members.rank.size(); ++p) {
            members.position[static_cast<std::size_t>(members.rank[p])] = -1;
        }
        members.rank.resize(kCertificateGenerators);
        members.formed.resize(kCertificateGenerators);
        members.atoms = 0;
        for (const Rank g : members.rank) members.atoms += lattice.isAtom[static_cast<std::size_t>(g)];
    };
    if (!closeByDepth(members, lattice, kDepthBudget)) {
        restart();
        if (!descendByPairs(members, lattice)) {
            restart();
            if (!closeByDepth(members, lattice, 0)) return false;
        }
    }
    const std::vector<Rank>& member = members.rank;
    const std::vector<Formed>& formed = members.formed;

    // The backward slice: a member is needed when it is an atom or an
    // operand of a needed member; operands come earlier, so one pass from
    // the end finds them all.
    std::vector<std::uint8_t> needed(member.size(), 0);
    for (std::size_t p = member.size(); p-- > 0;) {
        if (lattice.isAtom[static_cast<std::size_t>(member[p])]) needed[p] = 1;
        if (!needed[p] || p < static_cast<std::size_t>(kCertificateGenerators)) continue;
        needed[static_cast<std::size_t>(formed[p].left)] = 1;
        needed[static_cast<std::size_t>(formed[p].right)] = 1;
    }

    // The needed members become steps in their order; node numbers replace
    // member positions.
    certificate.n = n;
    certificate.steps.clear();
    certificate.depth = 0;
    certificate.atomNode.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), -1);
    std::vector<std::int32_t> node(member.size(), -1);
    for (std::size_t p = 0; p < member.size(); ++p) {
        if (p < static_cast<std::size_t>(kCertificateGenerators)) {
            certificate.generator[p] = member[p];
            node[p] = static_cast<std::int32_t>(p);
        } else if (needed[p]) {
            node[p] = nodeOfStep(certificate.steps.size());
            const Formed& how = formed[p];
            certificate.steps.push_back(CertificateStep{node[static_cast<std::size_t>(how.left)],
                                                        node[static_cast<std::size_t>(how.right)], how.op, how.depth,
                                                        member[p]});
            if (how.depth > certificate.depth) certificate.depth = how.depth;
        }
        if (lattice.isAtom[static_cast<std::size_t>(member[p])]) {
            int i = 0;
            int j = 0;
            pairOfAtom(tables, member[p], i, j);
            certificate.atomNode[static_cast<std::size_t>(i * n + j)] = node[p];
        }
    }
    return true;
}

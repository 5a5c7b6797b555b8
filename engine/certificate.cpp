#include "certificate.h"

namespace {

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

}  // namespace

bool buildCertificate(const EngineLattice& lattice, const Rank* generators, Certificate& certificate) {
    const BlockTables tables = tablesOf(lattice.blocks);
    const std::int32_t n = lattice.n;
    // Members in the order found, the position of each rank among them (-1
    // when absent) and how each was formed.
    std::vector<Rank> member;
    std::vector<Formed> formed;
    std::vector<std::int32_t> position(static_cast<std::size_t>(lattice.listCount) + 1, -1);
    member.reserve(static_cast<std::size_t>(lattice.listCount));
    formed.reserve(static_cast<std::size_t>(lattice.listCount));
    std::int32_t atoms = 0;
    const auto add = [&](Rank r, Formed how) {
        std::int32_t& at = position[static_cast<std::size_t>(r)];
        if (at >= 0) return;
        at = static_cast<std::int32_t>(member.size());
        member.push_back(r);
        formed.push_back(how);
        atoms += lattice.isAtom[static_cast<std::size_t>(r)];
    };
    for (int g = 0; g < kCertificateGenerators; ++g) add(generators[g], Formed{-1, -1, CertificateOp::join, 0});
    if (static_cast<std::int32_t>(member.size()) != kCertificateGenerators) return false;

    // The closure in the order of adding: member y with every member before
    // it, meet first, until every atom is present.
    for (std::int32_t y = 1; y < static_cast<std::int32_t>(member.size()) && atoms < lattice.atomTotal; ++y) {
        const Rank ry = member[static_cast<std::size_t>(y)];
        const std::int32_t depth = formed[static_cast<std::size_t>(y)].depth + 1;
        for (std::int32_t x = 0; x < y && atoms < lattice.atomTotal; ++x) {
            const Rank rx = member[static_cast<std::size_t>(x)];
            add(meetRank(tables, rx, ry), Formed{x, y, CertificateOp::meet, depth});
            add(joinRank(tables, rx, ry), Formed{x, y, CertificateOp::join, depth});
        }
    }
    if (atoms < lattice.atomTotal) return false;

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

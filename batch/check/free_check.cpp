/*
 * Checks a claimed YES or NO about four partitions by recomputing it on plain label vectors; the
 * answer is an empty string on success, else a message naming what failed. The certificate check
 * replays the steps into a growing list of nodes and then looks up the atoms there, while the
 * witness check tests a property that joins and meets preserve but some atom lacks. Comparisons
 * rely on labels numbered by first appearance.
 */
#include "free_check.h"

#include <map>
#include <set>

namespace {

// The blocks numbered by first appearance, so that equal partitions compare
// equal.
PlainPartition normal(const PlainPartition& p) {
    std::map<int, int> renamed;
    PlainPartition out(p.size());
    for (std::size_t x = 0; x < p.size(); ++x) {
        const auto found = renamed.find(p[x]);
        // The right side of the assignment is evaluated before renamed[p[x]] inserts its key (the
        // C++17 order), so numbering starts at 0: 7,3,7 becomes 0,1,0.
        out[x] = found != renamed.end() ? found->second : (renamed[p[x]] = static_cast<int>(renamed.size()));
    }
    return out;
}

// Elements share a block of the meet exactly when they agree in both labels, so each distinct
// label pair becomes a block: a = 0,0,1 and b = 0,1,1 give 0,1,2.
PlainPartition plainMeet(const PlainPartition& a, const PlainPartition& b) {
    std::map<std::pair<int, int>, int> pairs;
    PlainPartition out(a.size());
    for (std::size_t x = 0; x < a.size(); ++x) {
        const auto key = std::make_pair(a[x], b[x]);
        const auto found = pairs.find(key);
        out[x] = found != pairs.end() ? found->second : (pairs[key] = static_cast<int>(pairs.size()));
    }
    return out;
}

// The classes of the graph whose edges join elements in one block of a or
// of b, each grown from its least element by a search.
PlainPartition plainJoin(const PlainPartition& a, const PlainPartition& b) {
    const std::size_t n = a.size();
    // -1 marks an element not reached yet. Starts go upwards, so classes are numbered by least
    // element and the result is already in the form normal gives. With a = 0,0,1,2 and b =
    // 0,1,1,2, element 0 reaches 1 through a, 1 reaches 2 through b, and the result is 0,0,0,1.
    PlainPartition out(n, -1);
    int classes = 0;
    std::vector<std::size_t> stack;
    for (std::size_t start = 0; start < n; ++start) {
        if (out[start] >= 0) continue;
        out[start] = classes;
        stack.assign(1, start);
        while (!stack.empty()) {
            const std::size_t x = stack.back();
            stack.pop_back();
            for (std::size_t y = 0; y < n; ++y) {
                if (out[y] < 0 && (a[x] == a[y] || b[x] == b[y])) {
                    out[y] = classes;
                    stack.push_back(y);
                }
            }
        }
        ++classes;
    }
    return out;
}

// For n = 4, x = 1, y = 2 the labels are 0,1,1,3, renumbered to 0,1,1,2.
PlainPartition plainAtom(std::size_t n, std::size_t x, std::size_t y) {
    PlainPartition out(n);
    for (std::size_t z = 0; z < n; ++z) out[z] = static_cast<int>(z);
    out[y] = static_cast<int>(x);
    return normal(out);
}

std::string text(const PlainPartition& p) {
    std::string out;
    for (std::size_t x = 0; x < p.size(); ++x) out += (x > 0 ? "," : "") + std::to_string(p[x]);
    return out;
}

std::size_t blockCount(const PlainPartition& p) { return std::set<int>(p.begin(), p.end()).size(); }

}  // namespace

std::string checkFreeCertificate(const std::vector<PlainPartition>& four, const FreeCertificate& certificate) {
    const std::size_t n = static_cast<std::size_t>(certificate.n);
    // Generators and steps share one numbering: with four generators the first step makes node 4
    // and may use only nodes 0 to 3.
    std::vector<PlainPartition> value;
    for (const PlainPartition& g : four) {
        if (g.size() != n) return "a generator is not a partition of n elements";
        value.push_back(normal(g));
    }
    for (std::size_t k = 0; k < certificate.steps.size(); ++k) {
        const FreeStep& step = certificate.steps[k];
        const auto node = static_cast<std::int32_t>(value.size());
        if (step.left < 0 || step.left >= node || step.right < 0 || step.right >= node) {
            return "step " + std::to_string(k + 1) + " uses a node that is not before it";
        }
        // l and r refer into value, which push_back may reallocate, so got is a separate vector,
        // appended only after their last use.
        const PlainPartition& l = value[static_cast<std::size_t>(step.left)];
        const PlainPartition& r = value[static_cast<std::size_t>(step.right)];
        PlainPartition got = normal(step.op == FreeOp::meet ? plainMeet(l, r) : plainJoin(l, r));
        const PlainPartition stated = normal(PlainPartition(step.result.begin(), step.result.end()));
        if (got != stated) {
            return "step " + std::to_string(k + 1) + " gives " + text(got) + ", not the stated " + text(stated);
        }
        value.push_back(got);
    }
    for (std::size_t x = 0; x < n; ++x) {
        for (std::size_t y = x + 1; y < n; ++y) {
            // atomNode is read as an n by n table at x < y: for n = 5 the atom of elements 1 and 3
            // is at index 8. The messages count from 1.
            const std::int32_t node = certificate.atomNode[x * n + y];
            if (node < 0 || node >= static_cast<std::int32_t>(value.size())) {
                return "the atom {" + std::to_string(x + 1) + "," + std::to_string(y + 1) + "} has no node";
            }
            if (value[static_cast<std::size_t>(node)] != plainAtom(n, x, y)) {
                return "the node of the atom {" + std::to_string(x + 1) + "," + std::to_string(y + 1) +
                       "} is " + text(value[static_cast<std::size_t>(node)]);
            }
        }
    }
    return "";
}

std::string checkFreeWitness(const std::vector<PlainPartition>& four, const FreeWitness& witness,
                             const std::vector<PlainPartition>& members) {
    // The four must be present and equally long: the length is taken from the first and used to
    // index them all.
    const std::size_t n = four[0].size();
    switch (witness.kind) {
        case FreeWitnessKind::none:
            return "no witness";
        case FreeWitnessKind::join: {
            const PlainPartition j = plainJoin(plainJoin(four[0], four[1]), plainJoin(four[2], four[3]));
            return blockCount(j) > 1 ? "" : "the join of the four is the top";
        }
        case FreeWitnessKind::pair: {
            const auto x = static_cast<std::size_t>(witness.x);
            const auto y = static_cast<std::size_t>(witness.y);
            if (x == y || x >= n || y >= n) return "the pair is not two elements";
            for (const PlainPartition& p : four) {
                if (p[x] != p[y]) return "the pair is not in one block of each";
            }
            return "";
        }
        case FreeWitnessKind::anchored: {
            const auto x = static_cast<std::size_t>(witness.x);
            const auto y = static_cast<std::size_t>(witness.y);
            if (x == y || x >= n || y >= n) return "the pair is not two elements";
            for (const PlainPartition& p : four) {
                // Each partition must have x alone or together with y. Meets and joins keep that,
                // whereas the atom of x and a third element breaks it.
                std::size_t withX = 0;
                for (std::size_t z = 0; z < n; ++z) withX += p[z] == p[x] ? 1 : 0;
                if (withX != 1 && p[x] != p[y]) return "the pair is not anchored in each";
            }
            return "";
        }
        case FreeWitnessKind::map: {
            bool identity = true;
            bool constant = true;
            for (std::size_t z = 0; z < n; ++z) {
                // The images index p below, so the whole map is range-checked first.
                if (witness.map[z] >= n) return "an image is not an element";
                identity = identity && witness.map[z] == z;
                constant = constant && witness.map[z] == witness.map[0];
            }
            if (identity || constant) return "the map is the identity or constant";
            for (const PlainPartition& p : four) {
                for (std::size_t x = 0; x < n; ++x) {
                    for (std::size_t y = 0; y < n; ++y) {
                        if (p[x] == p[y] && p[witness.map[x]] != p[witness.map[y]]) {
                            return "the map does not respect a partition";
                        }
                    }
                }
            }
            return "";
        }
        case FreeWitnessKind::split: {
            // Bit q of part sends four[q] to the joined side, else to the met side: 5 joins
            // four[0] and four[2] and meets the other two.
            if (witness.part <= 0 || witness.part >= 15) return "the split leaves a side empty";
            PlainPartition join;
            PlainPartition meet;
            for (std::size_t q = 0; q < 4; ++q) {
                PlainPartition& side = (witness.part >> q) & 1 ? join : meet;
                side = side.empty() ? four[q] : ((witness.part >> q) & 1 ? plainJoin(side, four[q]) : plainMeet(side, four[q]));
            }
            // Whatever the four generate lies below the first side's join or above the second
            // side's meet, so for n > 2 these two bounds leave some atom out.
            if (blockCount(join) == 1) return "the join of the first side is the top";
            if (blockCount(meet) == n) return "the meet of the second side is the bottom";
            return "";
        }
        case FreeWitnessKind::closure: {
            // A closed family that holds the four contains everything they generate, so one atom
            // absent from it settles the NO.
            std::set<PlainPartition> held;
            for (const PlainPartition& m : members) held.insert(normal(m));
            for (const PlainPartition& g : four) {
                if (held.count(normal(g)) == 0) return "a generator is not listed";
            }
            for (auto u = held.begin(); u != held.end(); ++u) {
                // Meet and join are symmetric, so v starts at u and each unordered pair is tried
                // once.
                for (auto v = u; v != held.end(); ++v) {
                    if (held.count(normal(plainMeet(*u, *v))) == 0 || held.count(plainJoin(*u, *v)) == 0) {
                        return "the listed family is not closed";
                    }
                }
            }
            for (std::size_t x = 0; x < n; ++x) {
                for (std::size_t y = x + 1; y < n; ++y) {
                    if (held.count(plainAtom(n, x, y)) == 0) return "";
                }
            }
            return "the listed family holds every atom";
        }
    }
    return "no witness";
}

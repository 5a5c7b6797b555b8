// The brute-force reference (plain_reference.h): every answer from the
// definitions, by enumeration and plain closure.
#include "plain_reference.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace {

// Relabels blocks by their least elements (the canonical label array).
std::vector<std::uint8_t> canonical(const std::vector<int>& raw) {
    // Raw labels may be as large as n * n - 1, since the meet below codes two labels into one
    // number, so the table is sized by the square and not by n.
    std::vector<int> seen(raw.size() * raw.size() + 1, -1);  // labels below n * n
    std::vector<std::uint8_t> out(raw.size());
    int next = 0;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A reference, so that a number given here is found again by later elements with the same
        // raw label: 5 2 5 becomes 0 1 0.
        int& label = seen[static_cast<std::size_t>(raw[i])];
        if (label < 0) label = next++;
        out[i] = static_cast<std::uint8_t>(label);
    }
    return out;
}

// Four bits per label: with n at most 7 the labels stay below 16 and the key below 2^28. Two
// arrays of the same length never share a key; arrays of different lengths might (leading zeros
// vanish), so a map must hold keys of one n only.
std::uint64_t keyOf(const std::vector<std::uint8_t>& labels) {
    std::uint64_t key = 0;
    for (std::uint8_t x : labels) key = key * 16 + x;
    return key;
}

// Writes the blocks in label order, elements counted from 1 and a 0 after each block: labels 0 1 0
// give 1 3 0 2 0. Because 0 is less than any element, a block that ends sorts before one that goes
// on, which settles the order of ranks in makePlainLattice.
std::vector<int> wordOf(const std::vector<std::uint8_t>& labels) {
    const int blocks = labels.empty() ? 0 : *std::max_element(labels.begin(), labels.end()) + 1;
    std::vector<int> word;
    for (int b = 0; b < blocks; ++b) {
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (labels[i] == b) word.push_back(static_cast<int>(i) + 1);
        }
        word.push_back(0);
    }
    return word;
}

// Every label array of length n whose labels appear in order 0, 1, 2, ...
void growthStrings(int n, std::vector<std::uint8_t>& prefix, int blocks, std::vector<std::vector<std::uint8_t>>& out) {
    // blocks is the number of labels the prefix already uses. Each further element joins one of
    // them or opens the next, b == blocks, so every partition comes exactly once: for n = 3 these
    // are 000, 001, 010, 011 and 012.
    if (static_cast<int>(prefix.size()) == n) {
        out.push_back(prefix);
        return;
    }
    for (int b = 0; b <= blocks; ++b) {
        prefix.push_back(static_cast<std::uint8_t>(b));
        growthStrings(n, prefix, std::max(blocks, b + 1), out);
        prefix.pop_back();
    }
}

std::int64_t factorialOf(int n) { return n <= 1 ? 1 : n * factorialOf(n - 1); }

}  // namespace

// Builds the tables by rank. Ranks run from 1 to count, and index 0 of every rank-indexed table is
// padding, so that 0 can mean "no partition". Throws std::invalid_argument outside n = 4 to 7.
PlainLattice makePlainLattice(int n) {
    if (n < 4 || n > 7) throw std::invalid_argument("the plain reference handles n = 4 to 7");
    PlainLattice e;
    e.n = n;
    std::vector<std::vector<std::uint8_t>> all;
    std::vector<std::uint8_t> prefix;
    growthStrings(n, prefix, 0, all);
    // The place in this order is the rank, on which trial numbers and layer order rest. Rank 1 is
    // the partition into single elements, but the last rank is not the single block: for n = 4 it
    // is 1 4 0 2 3 0.
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return wordOf(a) < wordOf(b); });
    e.count = static_cast<int>(all.size());
    e.labels.assign(1, {});
    e.words.assign(1, {});
    e.height.assign(1, -1);
    e.layer.assign(static_cast<std::size_t>(n), {});
    std::unordered_map<std::uint64_t, int> rank;
    for (int r = 1; r <= e.count; ++r) {
        const auto& labels = all[static_cast<std::size_t>(r - 1)];
        e.labels.push_back(labels);
        e.words.push_back(wordOf(labels));
        // The height is n less the number of blocks: 0 for all single elements, n - 1 for one
        // block. Ranks are added in ascending order, so each layer ascends too.
        const int blocks = *std::max_element(labels.begin(), labels.end()) + 1;
        e.height.push_back(n - blocks);
        e.layer[static_cast<std::size_t>(n - blocks)].push_back(r);
        rank[keyOf(labels)] = r;
    }
    // Any raw labelling of n elements becomes one of the enumerated arrays once it is canonical,
    // so at() finds it; a throw here would mean the enumeration is incomplete.
    const auto rankOfLabels = [&](const std::vector<int>& raw) { return rank.at(keyOf(canonical(raw))); };

    const std::size_t side = static_cast<std::size_t>(e.count) + 1;
    e.joinTable.assign(side * side, 0);
    e.meetTable.assign(side * side, 0);
    std::vector<int> raw(static_cast<std::size_t>(n));
    for (int a = 1; a <= e.count; ++a) {
        for (int b = 1; b <= e.count; ++b) {
            const auto& x = e.labels[static_cast<std::size_t>(a)];
            const auto& y = e.labels[static_cast<std::size_t>(b)];
            // Meet: i and j together when together in both.
            for (int i = 0; i < n; ++i) raw[static_cast<std::size_t>(i)] = x[static_cast<std::size_t>(i)] * n + y[static_cast<std::size_t>(i)];
            // The code x * n + y differs for different label pairs because y is below n. For n =
            // 4, labels 0011 and 0101 give 0 1 4 5, four separate blocks, hence rank 1.
            e.meetTable[static_cast<std::size_t>(a) * side + static_cast<std::size_t>(b)] = static_cast<std::uint16_t>(rankOfLabels(raw));
            // Join: the connected components of "together in x or in y",
            // found by merging labels until nothing changes.
            for (int i = 0; i < n; ++i) raw[static_cast<std::size_t>(i)] = i;
            // Each merge removes one label, so this ends after at most n - 1 merges. Labels 0012
            // and 0112 take raw from 0123 to 0023 to 0003, that is, {1,2,3} and {4}.
            for (bool changed = true; changed;) {
                changed = false;
                for (int i = 0; i < n; ++i) {
                    for (int j = i + 1; j < n; ++j) {
                        const bool together = x[static_cast<std::size_t>(i)] == x[static_cast<std::size_t>(j)] ||
                                              y[static_cast<std::size_t>(i)] == y[static_cast<std::size_t>(j)];
                        int& ri = raw[static_cast<std::size_t>(i)];
                        int& rj = raw[static_cast<std::size_t>(j)];
                        if (together && ri != rj) {
                            // Copies, not references: ri and rj refer into raw, which the loop
                            // below rewrites while it still compares with high.
                            const int low = std::min(ri, rj);
                            const int high = std::max(ri, rj);
                            for (int& v : raw) {
                                if (v == high) v = low;
                            }
                            changed = true;
                        }
                    }
                }
            }
            e.joinTable[static_cast<std::size_t>(a) * side + static_cast<std::size_t>(b)] = static_cast<std::uint16_t>(rankOfLabels(raw));
        }
    }

    // The permutations in lexicographic order; sigma sends element i to p[i].
    std::vector<int> p(static_cast<std::size_t>(n));
    // next_permutation reaches all n! orders only from the ascending one. The do loop handles that
    // first order, the identity, before stepping on, so every stabiliser counted later is at least
    // 1.
    std::iota(p.begin(), p.end(), 0);
    do {
        std::vector<std::uint16_t> image(side, 0);
        for (int r = 1; r <= e.count; ++r) {
            const auto& x = e.labels[static_cast<std::size_t>(r)];
            for (int i = 0; i < n; ++i) raw[static_cast<std::size_t>(p[static_cast<std::size_t>(i)])] = x[static_cast<std::size_t>(i)];
            // Element p[i] has taken the label of i, so raw is the image partition, but its labels
            // may be out of order; canonical puts that right before the lookup.
            image[static_cast<std::size_t>(r)] = static_cast<std::uint16_t>(rankOfLabels(raw));
        }
        e.permuted.push_back(std::move(image));
    } while (std::next_permutation(p.begin(), p.end()));
    return e;
}

// Holds for a == b as well; callers that want a proper refinement must pass distinct ranks.
bool plainRefines(const PlainLattice& e, int a, int b) { return plainMeet(e, a, b) == a; }

// Grows the list of members until joins and meets add nothing, and returns its length. The result
// equals e.count exactly when the members generate the whole lattice. Members must be ranks from 1
// to count; repeated ones count once.
int plainClosureSize(const PlainLattice& e, const int* members, int m) {
    // Each member, as it is taken in turn, is combined with itself and every
    // member taken before it; a newcomer goes to the end and is taken later,
    // so every pair of the closure is combined once.
    thread_local std::vector<std::uint8_t> in;
    // Kept per thread to spare an allocation on each call while several threads close sets at
    // once. Both buffers hold the last call's data, so they must be reset before use.
    thread_local std::vector<int> order;
    in.assign(static_cast<std::size_t>(e.count) + 1, 0);
    order.clear();
    for (int q = 0; q < m; ++q) {
        if (in[static_cast<std::size_t>(members[q])] == 0) {
            in[static_cast<std::size_t>(members[q])] = 1;
            order.push_back(members[q]);
        }
    }
    // order grows inside the loop, so its size is read afresh at each step. Once every partition
    // is in, nothing can be added and the remaining pairs are skipped.
    for (std::size_t k = 0; k < order.size() && static_cast<int>(order.size()) < e.count; ++k) {
        const int x = order[k];
        for (std::size_t j = 0; j <= k; ++j) {
            const int y = order[j];
            // Join and meet do not depend on the order of the two, so the pair (y, x) need not be
            // tried.
            const int both[2] = {plainJoin(e, x, y), plainMeet(e, x, y)};
            for (int z : both) {
                if (in[static_cast<std::size_t>(z)] == 0) {
                    in[static_cast<std::size_t>(z)] = 1;
                    order.push_back(z);
                }
            }
        }
    }
    return static_cast<int>(order.size());
}

std::string plainText(const PlainLattice& e, int r) {
    std::string text;
    for (int v : e.words[static_cast<std::size_t>(r)]) {
        if (!text.empty()) text += ' ';
        text += std::to_string(v);
    }
    return text;
}

// Inverse of plainText. The text must have the same form, with blocks by least element and a 0
// after each, as in 1 3 0 2 0. Reading stops at the first thing that is not a number. Returns 0
// when no partition matches, a value that plainProfileSearch takes as no containing filter.
int plainRankOf(const PlainLattice& e, const std::string& text) {
    std::istringstream in(text);
    std::vector<int> word;
    for (int v; in >> v;) word.push_back(v);
    for (int r = 1; r <= e.count; ++r) {
        if (e.words[static_cast<std::size_t>(r)] == word) return r;
    }
    return 0;
}

std::string plainTypeName(const PlainLattice& e, int r) {
    const auto& labels = e.labels[static_cast<std::size_t>(r)];
    std::vector<int> sizes(labels.size(), 0);
    for (std::uint8_t x : labels) ++sizes[x];
    // There is one slot per element, hence unused slots of size 0. Descending order puts them
    // last, where the loop below stops: sizes 1 2 1 0 give 2+1+1.
    std::sort(sizes.begin(), sizes.end(), std::greater<>());
    std::string name;
    for (int s : sizes) {
        if (s == 0) break;
        if (!name.empty()) name += '+';
        name += std::to_string(s);
    }
    return name;
}

// Lists the layer of height h from index 1, with the first partition of each type moved to the
// front; R receives the number of types. Positions 1 to R are the representatives.
std::vector<int> plainPreparedLayer(const PlainLattice& e, int h, int& R) {
    std::vector<int> prepared(1, 0);
    for (int r : e.layer[static_cast<std::size_t>(h)]) prepared.push_back(r);
    std::vector<std::string> types;
    R = 0;
    for (std::size_t i = 1; i < prepared.size(); ++i) {
        const std::string type = plainTypeName(e, prepared[i]);
        if (std::find(types.begin(), types.end(), type) != types.end()) continue;
        types.push_back(type);
        ++R;
        // The partition displaced to place i has a type already seen, so it needs no second look.
        // With types A A B, the list a1 a2 b1 becomes a1 b1 a2 and R is 2. The swaps also alter
        // the order of the rest, and trial numbers depend on that order.
        std::swap(prepared[static_cast<std::size_t>(R)], prepared[i]);
    }
    return prepared;
}

// Walks the candidates of one profile in a fixed order and closes those that pass the filter. The
// heights may come in any order. A query that cannot be met returns with refused and a message
// set, before any set is closed.
ProfileAnswer plainProfileSearch(const PlainLattice& e, const ProfileQuery& query) {
    ProfileAnswer answer;
    std::array<int, 4> h = query.heights;
    std::sort(h.begin(), h.end());
    for (int x : h) {
        // Height 0 holds only the bottom and height n - 1 only the top.
        if (x < 1 || x > e.n - 2) {
            answer.refused = true;
            answer.message = "a height outside 1..n-2";
            return answer;
        }
    }
    // The heights are sorted, so equal ends mean four equal heights. A proper refinement has more
    // blocks and so a smaller height, which leaves distinct partitions of one height incomparable.
    if (query.notAntichain && h[0] == h[3]) {
        answer.refused = true;
        answer.message = "four equal heights hold no comparable pair";
        return answer;
    }
    const auto keep = [&](const std::array<int, 4>& set) {
        if (!query.notAntichain) return true;
        for (int a = 0; a < 4; ++a) {
            for (int b = a + 1; b < 4; ++b) {
                if (plainRefines(e, set[static_cast<std::size_t>(a)], set[static_cast<std::size_t>(b)]) ||
                    plainRefines(e, set[static_cast<std::size_t>(b)], set[static_cast<std::size_t>(a)]))
                    return true;
            }
        }
        return false;
    };
    // trial counts from 1 among the sets that pass the filter, not among all sets: if the first
    // two of three sets fail it and the third generates, unfiltered is 3 and trial is 1. With
    // firstOnly the loops run on after a hit, but nothing more is counted or closed, so the totals
    // then cover only the sets up to the hit.
    const auto visit = [&](const std::array<int, 4>& set) {
        if (query.firstOnly && answer.trial != 0) return;
        ++answer.unfiltered;
        if (!keep(set)) return;
        ++answer.candidates;
        if (plainGenerates(e, set)) {
            ++answer.generating;
            if (answer.trial == 0) {
                answer.trial = answer.candidates;
                answer.first = set;
            }
        }
    };

    // P is held fixed and the other three members run over their whole layers in rank order,
    // without representatives. P comes first in each set whatever its height.
    if (query.containing != 0) {
        const int p = query.containing;
        const int hp = e.height[static_cast<std::size_t>(p)];
        const auto at = std::find(h.begin(), h.end(), hp);
        if (at == h.end()) {
            answer.refused = true;
            answer.message = "P's height is not in the profile";
            return answer;
        }
        std::vector<int> rest(h.begin(), h.end());
        // Removes one occurrence only. When the profile holds P's height again, another member
        // still comes from that layer, and the loops must skip P itself.
        rest.erase(rest.begin() + (at - h.begin()));
        const auto& l0 = e.layer[static_cast<std::size_t>(rest[0])];
        const auto& l1 = e.layer[static_cast<std::size_t>(rest[1])];
        const auto& l2 = e.layer[static_cast<std::size_t>(rest[2])];
        for (std::size_t a = 0; a < l0.size(); ++a) {
            if (l0[a] == p) continue;
            // Equal heights are adjacent after sorting, so starting past the previous member there
            // yields each set once. Different heights share no partition, so the scan starts at 0.
            for (std::size_t b = rest[1] == rest[0] ? a + 1 : 0; b < l1.size(); ++b) {
                if (l1[b] == p) continue;
                for (std::size_t c = rest[2] == rest[1] ? b + 1 : 0; c < l2.size(); ++c) {
                    if (l2[c] == p) continue;
                    visit({p, l0[a], l1[b], l2[c]});
                }
            }
        }
        return answer;
    }

    // Members of the least height come from the prepared layer, the others
    // from their layers in list order; the first is a representative.
    int R = 0;
    const std::vector<int> prepared = plainPreparedLayer(e, h[0], R);
    std::array<std::vector<int>, 4> layers;
    for (std::size_t t = 0; t < 4; ++t) {
        if (h[t] == h[0]) {
            layers[t] = prepared;
        } else {
            layers[t].assign(1, 0);
            for (int r : e.layer[static_cast<std::size_t>(h[t])]) layers[t].push_back(r);
        }
    }
    // Leaves out the padding at index 0.
    const auto size = [&](std::size_t t) { return static_cast<int>(layers[t].size()) - 1; };
    // Valid for t from 1 on, since it looks at the height before. Within one height positions must
    // ascend, so that no set comes twice.
    const auto from = [&](std::size_t t, int previous) { return h[t] == h[t - 1] ? previous + 1 : 1; };
    // Permuting the elements does not change whether a set generates, and it can carry some
    // least-height member onto its representative, with the others of that height at later
    // positions. Stopping at R therefore misses no generating set up to permutation, though one
    // orbit may be met more than once.
    for (int p1 = 1; p1 <= R; ++p1) {
        for (int p2 = from(1, p1); p2 <= size(1); ++p2) {
            for (int p3 = from(2, p2); p3 <= size(2); ++p3) {
                for (int p4 = from(3, p3); p4 <= size(3); ++p4) {
                    visit({layers[0][static_cast<std::size_t>(p1)], layers[1][static_cast<std::size_t>(p2)],
                           layers[2][static_cast<std::size_t>(p3)], layers[3][static_cast<std::size_t>(p4)]});
                }
            }
        }
    }
    return answer;
}

// Closes every 4-subset of the lattice, bottom and top included, and turns the sets found into
// orbits under the permutations. The map holds only profiles with at least one generating set.
std::map<std::array<int, 4>, ProfileCount> plainCountAll(const PlainLattice& e, int threads) {
    const std::int64_t nFactorial = factorialOf(e.n);
    // Per profile: sets by the order of their stabiliser, and the sum of the
    // stabiliser orders by types: a set's orbit has n!/|Stab| members, so an
    // orbit is |Stab|/n! of each of its sets.
    struct Tally {
        std::map<std::array<int, 4>, std::map<std::int64_t, std::int64_t>> byStabiliser;
        std::map<std::array<int, 4>, std::map<std::array<std::string, 4>, std::int64_t>> stabiliserByType;
    };
    std::vector<std::string> typeOf(static_cast<std::size_t>(e.count) + 1);
    for (int r = 1; r <= e.count; ++r) typeOf[static_cast<std::size_t>(r)] = plainTypeName(e, r);
    threads = std::max(1, threads);
    std::vector<Tally> tallies(static_cast<std::size_t>(threads));
    const auto work = [&](int part) {
        Tally& tally = tallies[static_cast<std::size_t>(part)];
        // The threads take turns over the least member a, because small values of a have far more
        // sets above them than large ones. Each part writes to its own tally, so no lock is
        // needed.
        for (int a = 1 + part; a <= e.count; a += threads) {
            for (int b = a + 1; b <= e.count; ++b) {
                for (int c = b + 1; c <= e.count; ++c) {
                    for (int d = c + 1; d <= e.count; ++d) {
                        const std::array<int, 4> set = {a, b, c, d};
                        if (!plainGenerates(e, set)) continue;
                        std::int64_t stabiliser = 0;
                        for (const auto& image : e.permuted) {
                            bool fixed = true;
                            for (int x : set) {
                                const int y = image[static_cast<std::size_t>(x)];
                                // A permutation maps distinct partitions to distinct ones, so if
                                // all four images lie in the set, the set is mapped onto itself.
                                if (y != a && y != b && y != c && y != d) {
                                    fixed = false;
                                    break;
                                }
                            }
                            if (fixed) ++stabiliser;
                        }
                        std::array<int, 4> profile;
                        std::array<std::string, 4> types;
                        for (std::size_t q = 0; q < 4; ++q) {
                            profile[q] = e.height[static_cast<std::size_t>(set[q])];
                            types[q] = typeOf[static_cast<std::size_t>(set[q])];
                        }
                        // Both keys are sorted so that the rank order of the members does not
                        // spread one profile or one choice of types over several entries.
                        std::sort(profile.begin(), profile.end());
                        std::sort(types.begin(), types.end(), std::greater<>());
                        ++tally.byStabiliser[profile][stabiliser];
                        // All sets of an orbit have the same stabiliser order, so each orbit adds
                        // n! in total: for n = 4, an orbit of 12 sets with stabiliser order 2 adds
                        // 24.
                        tally.stabiliserByType[profile][types] += stabiliser;
                    }
                }
            }
        }
    };
    std::vector<std::thread> pool;
    for (int part = 1; part < threads; ++part) pool.emplace_back(work, part);
    work(0);
    // The tallies may be read only after every thread has ended.
    for (auto& t : pool) t.join();

    std::map<std::array<int, 4>, std::map<std::int64_t, std::int64_t>> byStabiliser;
    std::map<std::array<int, 4>, std::map<std::array<std::string, 4>, std::int64_t>> stabiliserByType;
    for (const Tally& tally : tallies) {
        for (const auto& [profile, m] : tally.byStabiliser) {
            for (const auto& [s, sets] : m) byStabiliser[profile][s] += sets;
        }
        for (const auto& [profile, m] : tally.stabiliserByType) {
            for (const auto& [types, sum] : m) stabiliserByType[profile][types] += sum;
        }
    }
    std::map<std::array<int, 4>, ProfileCount> counts;
    for (const auto& [profile, m] : byStabiliser) {
        ProfileCount& count = counts[profile];
        for (const auto& [s, sets] : m) {
            const std::int64_t size = nFactorial / s;
            // Permuting keeps the profile, the stabiliser order and the property of generating, so
            // the sets must fill whole orbits. For n = 4 and s = 2 the orbit size is 12: 36 sets
            // make 3 orbits, while 30 would show an error in the count.
            if (sets % size != 0) throw std::logic_error("sets of one stabiliser order are no whole orbits");
            count.sets += sets;
            count.orbitSizes[size] += sets / size;
            count.orbits += sets / size;
        }
        for (const auto& [types, sum] : stabiliserByType[profile]) {
            if (sum % nFactorial != 0) throw std::logic_error("sets of one type are no whole orbits");
            count.byType[types] = sum / nFactorial;
        }
    }
    return counts;
}

// Sorts a copy, so any order of the heights gives the same name: 3, 1, 2, 1 becomes 1,1,2,3.
std::string profileName(const std::array<int, 4>& heights) {
    std::array<int, 4> h = heights;
    std::sort(h.begin(), h.end());
    return std::to_string(h[0]) + "," + std::to_string(h[1]) + "," + std::to_string(h[2]) + "," + std::to_string(h[3]);
}

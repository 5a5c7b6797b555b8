#include "free_witness.h"

#include <cstring>

bool joinIsBelowTop(FreeScratch& s, const Label* const* four, int n) {
    Label j[kFreeMaxN];
    freeJoin(s, four[0], four[1], j, n);
    freeJoin(s, j, four[2], j, n);
    freeJoin(s, j, four[3], j, n);
    return freeBlocks(j, n) > 1;
}

bool shareAPair(const Label* const* four, int n, int& x, int& y) {
    for (int a = 0; a < n; ++a) {
        for (int b = a + 1; b < n; ++b) {
            bool all = true;
            for (int q = 0; q < 4 && all; ++q) all = four[q][a] == four[q][b];
            if (all) {
                x = a;
                y = b;
                return true;
            }
        }
    }
    return false;
}

bool shareAnAnchoredPair(const Label* const* four, int n, int& x, int& y) {
    const ElementSet all = n == 64 ? ~ElementSet{0} : (ElementSet{1} << n) - 1;
    ElementSet masks[4][kFreeMaxN];
    for (int q = 0; q < 4; ++q) freeBlockMasks(four[q], n, masks[q]);
    for (int a = 0; a < n; ++a) {
        const ElementSet self = ElementSet{1} << a;
        // The y that each partition allows: all when a is alone, else the
        // rest of a's block.
        ElementSet allowed = all & ~self;
        for (int q = 0; q < 4; ++q) {
            const ElementSet block = masks[q][four[q][a]];
            if (block != self) allowed &= block;
        }
        if (allowed != 0) {
            x = a;
            y = __builtin_ctzll(allowed);
            return true;
        }
    }
    return false;
}

bool splitBelowAndAbove(FreeScratch& s, const Label* const* four, int n, int& part) {
    for (int mask = 1; mask < 15; ++mask) {
        Label join[kFreeMaxN];
        Label meet[kFreeMaxN];
        bool joinStarted = false;
        bool meetStarted = false;
        for (int q = 0; q < 4; ++q) {
            if ((mask >> q) & 1) {
                if (joinStarted) freeJoin(s, join, four[q], join, n); else for (int x = 0; x < n; ++x) join[x] = four[q][x];
                joinStarted = true;
            } else {
                if (meetStarted) freeMeet(s, meet, four[q], meet, n); else for (int x = 0; x < n; ++x) meet[x] = four[q][x];
                meetStarted = true;
            }
        }
        if (freeBlocks(join, n) > 1 && freeBlocks(meet, n) < n) {
            part = mask;
            return true;
        }
    }
    return false;
}

namespace {

struct MapSearch {
    int n;
    ElementSet all;
    // The blocks of each partition, and those of two or more elements (the
    // only ones that constrain a map).
    ElementSet blocks[4][kFreeMaxN];
    int blockCount[4];
    ElementSet wide[4][kFreeMaxN];
    int wideCount[4];
    std::int64_t nodesLeft;
    bool timed;
    std::chrono::steady_clock::time_point deadline;
    const std::atomic<bool>* stop;
    bool halted;   // budget or stop reached
    bool stopped;  // the deadline or the stop flag, not the nodes
};

// Narrows the images until nothing changes: for each block B of a
// partition, f(B) must lie in one block C of it, so only the C that every
// element of B can still reach remain. False when an element has no image
// left.
bool narrow(const MapSearch& m, ElementSet* images) {
    for (bool changed = true; changed;) {
        changed = false;
        for (int q = 0; q < 4; ++q) {
            for (int w = 0; w < m.wideCount[q]; ++w) {
                const ElementSet block = m.wide[q][w];
                ElementSet allowed = 0;
                for (int c = 0; c < m.blockCount[q]; ++c) {
                    const ElementSet target = m.blocks[q][c];
                    bool reach = true;
                    for (ElementSet rest = block; rest != 0 && reach; rest &= rest - 1) {
                        reach = (images[__builtin_ctzll(rest)] & target) != 0;
                    }
                    if (reach) allowed |= target;
                }
                for (ElementSet rest = block; rest != 0; rest &= rest - 1) {
                    const int z = __builtin_ctzll(rest);
                    const ElementSet left = images[z] & allowed;
                    if (left == 0) return false;
                    if (left != images[z]) {
                        images[z] = left;
                        changed = true;
                    }
                }
            }
        }
    }
    return true;
}

bool spend(MapSearch& m) {
    if (m.halted) return true;
    if (--m.nodesLeft < 0) {
        m.halted = true;
        return true;
    }
    if ((m.nodesLeft & 1023) == 0) {
        if ((m.stop != nullptr && m.stop->load(std::memory_order_relaxed)) ||
            (m.timed && std::chrono::steady_clock::now() >= m.deadline)) {
            m.halted = true;
            m.stopped = true;
            return true;
        }
    }
    return false;
}

// Depth-first over the images; the element with the fewest images left is
// chosen, its own image tried first (maps that fix most elements are the
// common ones). True with images all single when a map other than a
// constant is found (the root's choice f(x) = v != x rules out the
// identity).
bool extend(MapSearch& m, ElementSet* images) {
    if (spend(m)) return false;
    if (!narrow(m, images)) return false;
    int chosen = -1;
    int fewest = 65;
    for (int z = 0; z < m.n; ++z) {
        const int c = __builtin_popcountll(images[z]);
        if (c > 1 && c < fewest) {
            fewest = c;
            chosen = z;
        }
    }
    if (chosen < 0) {
        for (int z = 1; z < m.n; ++z) {
            if (images[z] != images[0]) return true;
        }
        return false;  // a constant
    }
    ElementSet options = images[chosen];
    const ElementSet self = ElementSet{1} << chosen;
    ElementSet order[2] = {options & self, options & ~self};
    for (const ElementSet part : order) {
        for (ElementSet rest = part; rest != 0; rest &= rest - 1) {
            ElementSet next[kFreeMaxN];
            std::memcpy(next, images, sizeof(ElementSet) * static_cast<std::size_t>(m.n));
            next[chosen] = rest & -rest;
            if (extend(m, next)) {
                std::memcpy(images, next, sizeof(ElementSet) * static_cast<std::size_t>(m.n));
                return true;
            }
            if (m.halted) return false;
        }
    }
    return false;
}

}  // namespace

MapOutcome findRespectingMap(const Label* const* four, int n, std::int64_t nodes, bool timed,
                             std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* stop,
                             Label* map) {
    MapSearch m{};
    m.n = n;
    m.all = n == 64 ? ~ElementSet{0} : (ElementSet{1} << n) - 1;
    for (int q = 0; q < 4; ++q) {
        m.blockCount[q] = freeBlockMasks(four[q], n, m.blocks[q]);
        m.wideCount[q] = 0;
        for (int b = 0; b < m.blockCount[q]; ++b) {
            if (__builtin_popcountll(m.blocks[q][b]) > 1) m.wide[q][m.wideCount[q]++] = m.blocks[q][b];
        }
    }
    m.nodesLeft = nodes;
    m.timed = timed;
    m.deadline = deadline;
    m.stop = stop;
    for (int x = 0; x < n; ++x) {
        for (int v = 0; v < n; ++v) {
            if (v == x) continue;
            ElementSet images[kFreeMaxN];
            for (int z = 0; z < n; ++z) images[z] = m.all;
            images[x] = ElementSet{1} << v;
            if (extend(m, images)) {
                for (int z = 0; z < n; ++z) map[z] = static_cast<Label>(__builtin_ctzll(images[z]));
                return MapOutcome::found;
            }
            if (m.halted) return m.stopped ? MapOutcome::stopped : MapOutcome::gaveUp;
        }
    }
    return MapOutcome::none;
}

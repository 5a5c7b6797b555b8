#include "free_closure.h"

#include <algorithm>
#include <cstring>

namespace {

// The first table of a store, and how often the clock is read.
constexpr std::uint32_t kFirstCapacity = 1024;
constexpr std::uint32_t kTicksPerClock = 4096;
// The most members a widened round of the descent adds to its pool.
constexpr std::uint32_t kWidestPool = 20000;

std::uint64_t hashOf(const Label* p, int stride) {
    std::uint64_t h = 0x243F6A8885A308D3ULL;
    for (int q = 0; q < stride; q += 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, p + q, 8);
        h ^= w;
        h *= 0x9E3779B97F4A7C15ULL;
        h ^= h >> 29;
    }
    return h;
}

std::int64_t memberBytes(const FreeStore& s) {
    return static_cast<std::int64_t>(s.stride) + static_cast<std::int64_t>(sizeof(FreeFormed)) + 1;
}

// Bytes of the arrays with the given capacity and table size.
std::int64_t arrayBytes(const FreeStore& s, std::uint32_t capacity, std::size_t tableSize) {
    return static_cast<std::int64_t>(capacity) * memberBytes(s) + static_cast<std::int64_t>(tableSize) * 4 +
           static_cast<std::int64_t>(s.atomOf.size()) * 4;
}

// Whether arrays of the given bytes may be allocated while the present ones
// are still held (a growth copies the old arrays into the new).
bool affordable(FreeStore& s, std::int64_t newBytes) {
    if (s.bytes + newBytes + s.extraBytes > s.budget.memoryBytes) {
        s.stopped = FreeStop::memory;
        return false;
    }
    s.peakBytes = std::max(s.peakBytes, s.bytes + newBytes + s.extraBytes);
    return true;
}

void insertIntoTable(FreeStore& s, std::uint32_t m) {
    const std::size_t mask = s.table.size() - 1;
    std::size_t at = hashOf(memberLabels(s, m), s.stride) & mask;
    while (s.table[at] != kNoMember) at = (at + 1) & mask;
    s.table[at] = m;
}

// Doubles the member arrays and keeps the table at most half full.
bool grow(FreeStore& s) {
    const std::uint32_t capacity = s.capacity == 0 ? kFirstCapacity : 2 * s.capacity;
    const std::size_t tableSize = std::max<std::size_t>(s.table.size(), 2 * static_cast<std::size_t>(capacity));
    const std::int64_t after = arrayBytes(s, capacity, tableSize);
    if (!affordable(s, after)) return false;
    s.labels.reserve(static_cast<std::size_t>(capacity) * static_cast<std::size_t>(s.stride));
    s.formed.reserve(capacity);
    s.blocks.reserve(capacity);
    if (tableSize != s.table.size()) {
        s.table.assign(tableSize, kNoMember);
        s.table.shrink_to_fit();
        for (std::uint32_t m = 0; m < s.count; ++m) insertIntoTable(s, m);
    }
    s.capacity = capacity;
    s.bytes = after;
    s.peakBytes = std::max(s.peakBytes, s.bytes + s.extraBytes);
    return true;
}

}  // namespace

bool budgetSpent(FreeStore& s) {
    if (s.stopped != FreeStop::none) return true;
    if (++s.ticks < kTicksPerClock) return false;
    s.ticks = 0;
    if (s.budget.stop != nullptr && s.budget.stop->load(std::memory_order_relaxed)) {
        s.stopped = FreeStop::interrupted;
    } else if (s.budget.timed && std::chrono::steady_clock::now() >= s.budget.deadline) {
        s.stopped = FreeStop::seconds;
    } else if (s.bytes + s.extraBytes > s.budget.memoryBytes) {
        s.stopped = FreeStop::memory;
    }
    return s.stopped != FreeStop::none;
}

bool startStore(FreeStore& s, int n, const Label* const* generators, const FreeBudget& budget,
                std::uint32_t* generator) {
    s.n = n;
    s.stride = (n + 7) & ~7;
    s.count = 0;
    s.capacity = 0;
    s.labels = {};
    s.formed = {};
    s.blocks = {};
    s.table = {};
    s.atomOf.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), kNoMember);
    s.atoms = 0;
    s.pairOperations = 0;
    s.bytes = static_cast<std::int64_t>(s.atomOf.size()) * 4;
    s.peakBytes = s.bytes;
    s.extraBytes = 0;
    s.stopped = FreeStop::none;
    s.budget = budget;
    s.ticks = kTicksPerClock;  // the first check reads the clock
    prepareScratch(s.scratch);
    if (budgetSpent(s)) return false;
    for (int q = 0; q < 4; ++q) {
        Label p[kFreeMaxN + 8] = {};
        std::memcpy(p, generators[q], static_cast<std::size_t>(n));
        canonicalize(p, n);
        bool isNew = false;
        generator[q] = addMember(s, p, FreeFormed{kNoMember, kNoMember, FreeOp::generator, 0}, isNew);
        if (generator[q] == kNoMember) return false;
    }
    return true;
}

std::uint32_t findMember(const FreeStore& s, const Label* p) {
    if (s.count == 0) return kNoMember;
    Label padded[kFreeMaxN + 8] = {};
    std::memcpy(padded, p, static_cast<std::size_t>(s.n));
    const std::size_t mask = s.table.size() - 1;
    for (std::size_t at = hashOf(padded, s.stride) & mask;; at = (at + 1) & mask) {
        const std::uint32_t m = s.table[at];
        if (m == kNoMember) return kNoMember;
        if (std::memcmp(memberLabels(s, m), padded, static_cast<std::size_t>(s.stride)) == 0) return m;
    }
}

std::uint32_t addMember(FreeStore& s, const Label* p, FreeFormed how, bool& isNew) {
    isNew = false;
    Label padded[kFreeMaxN + 8] = {};
    std::memcpy(padded, p, static_cast<std::size_t>(s.n));
    if (s.count == s.capacity && !grow(s)) return kNoMember;
    const std::size_t mask = s.table.size() - 1;
    std::size_t at = hashOf(padded, s.stride) & mask;
    for (;;) {
        const std::uint32_t m = s.table[at];
        if (m == kNoMember) break;
        if (std::memcmp(memberLabels(s, m), padded, static_cast<std::size_t>(s.stride)) == 0) return m;
        at = (at + 1) & mask;
    }
    const std::uint32_t m = s.count++;
    s.table[at] = m;
    s.labels.insert(s.labels.end(), padded, padded + s.stride);
    s.formed.push_back(how);
    const int blocks = freeBlocks(padded, s.n);
    s.blocks.push_back(static_cast<std::uint8_t>(blocks));
    int x = 0;
    int y = 0;
    if (blocks == s.n - 1 && freeAtomPair(padded, s.n, x, y)) {
        s.atomOf[static_cast<std::size_t>(x * s.n + y)] = m;
        ++s.atoms;
    }
    isNew = true;
    return m;
}

namespace {

std::uint16_t depthOf(const FreeStore& s, std::uint32_t a, std::uint32_t b) {
    const int d = 1 + std::max(s.formed[a].depth, s.formed[b].depth);
    return static_cast<std::uint16_t>(std::min(d, 65535));
}

// The members of all elements x ~ y, y > x, of a bit mask of elements.
ElementSet above(int x) { return x >= 63 ? 0 : ~((ElementSet{2} << x) - 1); }

}  // namespace

bool descendByPairs(FreeStore& s, int maxWidenings) {
    const int n = s.n;
    const ElementSet all = n == 64 ? ~ElementSet{0} : (ElementSet{1} << n) - 1;
    std::vector<std::uint32_t> least(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), kNoMember);
    ElementSet pending[kFreeMaxN];  // by x: the y > x whose least member is not yet the atom
    std::int32_t open = pairCount(n);
    for (int x = 0; x < n; ++x) pending[x] = all & above(x);
    // Scratch by member: the meet with the member being offered (memo,
    // stamped per offer) and the last round the member was in the pool.
    std::vector<std::uint32_t> memoStamp;
    std::vector<std::uint32_t> memoResult;
    std::vector<std::int32_t> lastRound;
    std::uint32_t offerStamp = 0;
    std::vector<std::uint32_t> queue;
    std::size_t queueHead = 0;
    bool changed = false;
    const auto fit = [&] {
        if (memoStamp.size() >= s.capacity) return;
        memoStamp.resize(s.capacity, 0);
        memoResult.resize(s.capacity, kNoMember);
        lastRound.resize(s.capacity, -2);
        s.extraBytes = static_cast<std::int64_t>(s.capacity) * 12 + static_cast<std::int64_t>(queue.capacity()) * 4;
    };
    const auto settle = [&](std::uint32_t& at, std::uint32_t to, int x, int y) {
        at = to;
        changed = true;
        if (s.blocks[to] == n - 1) {
            pending[x] &= ~(ElementSet{1} << y);
            --open;
        }
    };
    // Lowers the least member of every open pair that x holds. False when a
    // budget stops it.
    const auto offer = [&](std::uint32_t x) {
        fit();
        if (++offerStamp == 0) {
            std::fill(memoStamp.begin(), memoStamp.end(), 0);
            offerStamp = 1;
        }
        Label lx[kFreeMaxN];
        std::memcpy(lx, memberLabels(s, x), static_cast<std::size_t>(n));
        ElementSet masks[kFreeMaxN];
        freeBlockMasks(lx, n, masks);
        Label meet[kFreeMaxN];
        for (int i = 0; i < n; ++i) {
            for (ElementSet rest = masks[lx[i]] & pending[i]; rest != 0; rest &= rest - 1) {
                const int j = __builtin_ctzll(rest);
                std::uint32_t& at = least[static_cast<std::size_t>(i * n + j)];
                if (at == kNoMember) {
                    settle(at, x, i, j);
                    continue;
                }
                if (at == x) continue;
                std::uint32_t lower = kNoMember;
                if (memoStamp[at] == offerStamp) {
                    lower = memoResult[at];
                } else {
                    if (budgetSpent(s)) return false;
                    freeMeet(s.scratch, memberLabels(s, at), lx, meet, n);
                    ++s.pairOperations;
                    bool isNew = false;
                    lower = addMember(s, meet, FreeFormed{at, x, FreeOp::meet, depthOf(s, at, x)}, isNew);
                    if (lower == kNoMember) return false;
                    if (isNew) queue.push_back(lower);
                    fit();
                    memoStamp[at] = offerStamp;
                    memoResult[at] = lower;
                }
                if (lower != at) settle(at, lower, i, j);
            }
        }
        return true;
    };
    const auto drain = [&] {
        while (queueHead < queue.size()) {
            if (!offer(queue[queueHead++])) return false;
        }
        queue.clear();
        queueHead = 0;
        return true;
    };
    // Whether offering p would lower the least member of an open pair: some
    // open pair of p's blocks has none yet, or one not below p.
    std::vector<std::uint32_t> belowStamp;
    std::vector<std::uint8_t> belowResult;
    std::uint32_t checkStamp = 0;
    // The blocks of two or more elements of the least members, formed on
    // first use (wideFrom[m] to wideFrom[m] + wideCount[m] in wide): a least
    // member lies low, with few such blocks, so "below p" is a few mask
    // tests instead of a walk over all n elements.
    std::vector<std::uint32_t> wideFrom;
    std::vector<std::uint8_t> wideCount;
    std::vector<ElementSet> wide;
    const auto wideBlocks = [&](std::uint32_t m) {
        if (wideFrom.size() < s.capacity) {
            wideFrom.resize(s.capacity, kNoMember);
            wideCount.resize(s.capacity, 0);
        }
        if (wideFrom[m] == kNoMember) {
            ElementSet masks[kFreeMaxN];
            const int blocks = freeBlockMasks(memberLabels(s, m), n, masks);
            wideFrom[m] = static_cast<std::uint32_t>(wide.size());
            for (int b = 0; b < blocks; ++b) {
                if ((masks[b] & (masks[b] - 1)) != 0) wide.push_back(masks[b]);
            }
            wideCount[m] = static_cast<std::uint8_t>(wide.size() - wideFrom[m]);
        }
    };
    const auto lowersSome = [&](const Label* p) {
        if (belowStamp.size() < s.capacity) {
            belowStamp.resize(s.capacity, 0);
            belowResult.resize(s.capacity, 0);
        }
        if (++checkStamp == 0) {
            std::fill(belowStamp.begin(), belowStamp.end(), 0);
            checkStamp = 1;
        }
        ElementSet masks[kFreeMaxN];
        freeBlockMasks(p, n, masks);
        for (int i = 0; i < n; ++i) {
            for (ElementSet rest = masks[p[i]] & pending[i]; rest != 0; rest &= rest - 1) {
                const std::uint32_t at = least[static_cast<std::size_t>(i * n + __builtin_ctzll(rest))];
                if (at == kNoMember) return true;
                if (belowStamp[at] != checkStamp) {
                    belowStamp[at] = checkStamp;
                    wideBlocks(at);
                    bool below = true;
                    for (std::uint32_t w = wideFrom[at]; below && w < wideFrom[at] + wideCount[at]; ++w) {
                        const ElementSet block = wide[w];
                        below = (block & ~masks[p[__builtin_ctzll(block)]]) == 0;
                    }
                    belowResult[at] = below ? 1 : 0;
                }
                if (!belowResult[at]) return true;
            }
        }
        return false;
    };
    std::uint32_t generators = s.count;
    for (std::uint32_t g = 0; g < generators; ++g) queue.push_back(g);
    if (!drain()) return false;

    std::vector<std::uint32_t> pool;
    std::vector<std::uint8_t> old;
    Label joined[kFreeMaxN];
    // The members a widened round adds to its pool: those formed in the
    // round before.
    std::uint32_t widenFrom = 0;
    std::uint32_t widenTo = 0;
    int widened = 0;
    for (std::int32_t round = 0;; ++round) {
        if (open == 0) return true;
        fit();
        pool.clear();
        old.clear();
        const auto enter = [&](std::uint32_t m) {
            if (lastRound[m] == round) return;
            old.push_back(lastRound[m] == round - 1 ? 1 : 0);
            lastRound[m] = round;
            pool.push_back(m);
        };
        for (std::uint32_t g = 0; g < generators; ++g) enter(g);
        for (const std::uint32_t m : least) {
            if (m != kNoMember) enter(m);
        }
        for (std::uint32_t m = widenFrom; m < widenTo; ++m) enter(m);
        const std::uint32_t roundStart = s.count;
        changed = false;
        // Two members of the last round's pool were joined then or before;
        // each pair with a newcomer is joined now, once.
        for (std::size_t v = 0; v < pool.size(); ++v) {
            if (old[v]) continue;
            for (std::size_t u = 0; u < pool.size(); ++u) {
                if (u == v || (!old[u] && u > v)) continue;
                if (budgetSpent(s)) return false;
                freeJoin(s.scratch, memberLabels(s, pool[u]), memberLabels(s, pool[v]), joined, n);
                ++s.pairOperations;
                // Most joins lower no least member; those are not kept, so
                // that the store holds only what may lead to an atom.
                if (findMember(s, joined) != kNoMember || !lowersSome(joined)) continue;
                bool isNew = false;
                const std::uint32_t j =
                    addMember(s, joined, FreeFormed{pool[u], pool[v], FreeOp::join, depthOf(s, pool[u], pool[v])}, isNew);
                if (j == kNoMember) return false;
                if (isNew) {
                    queue.push_back(j);
                    if (!drain()) return false;
                    if (open == 0) return true;
                }
            }
        }
        widenFrom = widenTo = 0;
        if (!changed) {
            // A stall: the joins of the pool lower no least member. The
            // members this round formed join the next pool, a few times,
            // while they are not too many.
            if (widened == maxWidenings || s.count == roundStart || s.count - roundStart > kWidestPool) return false;
            ++widened;
            widenFrom = roundStart;
            widenTo = s.count;
        }
    }
}

bool closeFully(FreeStore& s, bool lowestFirst) {
    const int n = s.n;
    // The waiting members by height (n minus blocks), each in the order
    // they came; the processed members, each combined with all before it.
    std::vector<std::vector<std::uint32_t>> waiting(static_cast<std::size_t>(n));
    std::vector<std::size_t> head(static_cast<std::size_t>(n), 0);
    std::vector<std::uint32_t> processed;
    const auto levelOf = [&](std::uint32_t m) { return lowestFirst ? n - s.blocks[m] : 0; };
    const auto wait = [&](std::uint32_t m) { waiting[static_cast<std::size_t>(levelOf(m))].push_back(m); };
    for (std::uint32_t m = 0; m < s.count; ++m) wait(m);
    Label ly[kFreeMaxN];
    Label result[kFreeMaxN];
    int lowest = 0;
    for (;;) {
        if (holdsEveryAtom(s)) return true;
        while (lowest < n && head[static_cast<std::size_t>(lowest)] == waiting[static_cast<std::size_t>(lowest)].size()) {
            ++lowest;
        }
        if (lowest == n) return false;  // closed: no member waits
        const std::uint32_t y = waiting[static_cast<std::size_t>(lowest)][head[static_cast<std::size_t>(lowest)]++];
        std::memcpy(ly, memberLabels(s, y), static_cast<std::size_t>(n));
        s.extraBytes = static_cast<std::int64_t>(s.count) * 8;
        for (const std::uint32_t x : processed) {
            for (const FreeOp op : {FreeOp::meet, FreeOp::join}) {
                if (budgetSpent(s)) return false;
                if (op == FreeOp::meet) {
                    freeMeet(s.scratch, memberLabels(s, x), ly, result, n);
                } else {
                    freeJoin(s.scratch, memberLabels(s, x), ly, result, n);
                }
                ++s.pairOperations;
                bool isNew = false;
                const std::uint32_t m = addMember(s, result, FreeFormed{x, y, op, depthOf(s, x, y)}, isNew);
                if (m == kNoMember) return false;
                if (!isNew) continue;
                wait(m);
                if (levelOf(m) < lowest) lowest = levelOf(m);
                if (holdsEveryAtom(s)) return true;
            }
        }
        processed.push_back(y);
    }
}

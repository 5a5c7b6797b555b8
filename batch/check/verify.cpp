#include "verify.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Room for the elements of every base set the check is asked about (keys
// take 4 bits per element below the top bit, so up to 15).
constexpr int kMaxElements = 16;
static_assert(kEngineMaxN < kMaxElements);

// A partition as per-element block masks: bit y of of[x] is set when
// elements x and y (0-based) share a block.
struct Blocks {
    std::uint16_t of[kMaxElements];
};

Blocks blocksOfWord(const WideWord& word) {
    Blocks b{};
    std::uint16_t block = 0;
    int first = 0;  // position of the block's first element
    for (int p = 0; p < kEngineWordLength && word.at[p] != 0; ++p) {
        if (word.at[p] != 1) {
            block = static_cast<std::uint16_t>(block | (1U << (word.at[p] - 2)));
            continue;
        }
        for (int q = first; q < p; ++q) b.of[word.at[q] - 2] = block;
        block = 0;
        first = p + 1;
    }
    return b;
}

// Meet: the block of x is the intersection of its blocks in a and b.
Blocks meetOf(const Blocks& a, const Blocks& b, int n) {
    Blocks m{};
    for (int e = 0; e < n; ++e) m.of[e] = static_cast<std::uint16_t>(a.of[e] & b.of[e]);
    return m;
}

// Join: the block of the least unplaced element grows through the blocks of
// a and b until it holds everything linked to it.
Blocks joinOf(const Blocks& a, const Blocks& b, int n) {
    Blocks j{};
    std::uint32_t placed = 0;
    const std::uint32_t all = (1U << n) - 1;
    while (placed != all) {
        const int e = __builtin_ctz(~placed);
        std::uint32_t block = 1U << e;
        std::uint32_t grown = 0;
        while (grown != block) {
            grown = block;
            for (std::uint32_t rest = grown; rest != 0; rest &= rest - 1) {
                const int x = __builtin_ctz(rest);
                block |= static_cast<std::uint32_t>(a.of[x] | b.of[x]);
            }
        }
        for (std::uint32_t rest = block; rest != 0; rest &= rest - 1) {
            j.of[__builtin_ctz(rest)] = static_cast<std::uint16_t>(block);
        }
        placed |= block;
    }
    return j;
}

// The partition as a number: the least element of each element's block,
// 4 bits each, with the top bit set so that no key is 0.
std::uint64_t keyOf(const Blocks& b, int n) {
    std::uint64_t key = std::uint64_t{1} << 63;
    for (int e = 1; e < n; ++e) key |= static_cast<std::uint64_t>(__builtin_ctz(b.of[e])) << (4 * e);
    return key;
}

// A set of partitions by key: open addressing, 0 for a free slot.
struct KeySet {
    std::vector<std::uint64_t> slot;
    std::uint64_t mask;
};

// Inserts the key; false when it was there already.
bool insert(KeySet& set, std::uint64_t key) {
    for (std::uint64_t h = (key * 0x9E3779B97F4A7C15ULL) >> 32;; ++h) {
        std::uint64_t& s = set.slot[h & set.mask];
        if (s == key) return false;
        if (s == 0) {
            s = key;
            return true;
        }
    }
}

// True when the key is in the set; reads only.
bool holds(const KeySet& set, std::uint64_t key) {
    for (std::uint64_t h = (key * 0x9E3779B97F4A7C15ULL) >> 32;; ++h) {
        const std::uint64_t s = set.slot[h & set.mask];
        if (s == key) return true;
        if (s == 0) return false;
    }
}

// A row of the closure shared by threads. A row combines the new member y
// with every member combined before it; at n = 12 a check has some ten
// thousand rows of thousands of pairs each, and nearly all the time goes
// into them. The row is cut into pieces of kRowPiece pairs, and each piece
// is done in two steps: the threads form each pair's meet and join and
// keep, in the pair's order, those whose key the set does not hold yet (it
// is only read meanwhile); then the calling thread adds what was kept,
// piece by piece, as the row on one thread would have added it. A meet or
// join that the set lacked at the first step but that an earlier pair of
// the row added is refused by the set at the second, as on one thread, so
// the members, their order and the point where the atoms are complete are
// those of one thread whatever the number of threads.
constexpr std::size_t kRowPiece = 1024;
// Rows shorter than this are done on the calling thread alone: handing them
// out costs more than they do.
constexpr std::size_t kSharedRowFrom = 2 * kRowPiece;
// How often a helper looks for the next row before it sleeps: rows follow
// each other within microseconds, and waking a sleeping thread costs the
// driver a system call per row.
constexpr int kLooksBeforeSleep = 500;

// The threads of one check and the row they share. The calling thread (the
// driver) opens a row, takes pieces of it like every helper and waits until
// each piece is done; a helper enters the open row at most once and only
// through state, so the driver changes the row's fields only when no
// helper is inside: state holds the row's number times kRowUnit plus the
// helpers inside it, or kClosed while the driver sets up the next row.
struct RowCrew {
    static constexpr std::uint64_t kRowUnit = std::uint64_t{1} << 20;
    static constexpr std::uint64_t kClosed = kRowUnit - 1;
    std::atomic<std::uint64_t> state{0};
    std::atomic<bool> over{false};
    std::atomic<int> sleepers{0};    // helpers asleep or falling asleep on wake
    std::mutex lock;                 // with wake: helpers sleep between rows
    std::condition_variable wake;
    std::vector<std::thread> helpers;
    // The open row, changed only while state is kClosed.
    const Blocks* members = nullptr;
    const std::uint32_t* combined = nullptr;
    std::size_t length = 0;          // pairs of the row
    Blocks y{};
    int n = 0;
    const KeySet* set = nullptr;
    std::size_t pieces = 0;
    std::atomic<std::size_t> nextPiece{0};
    std::atomic<std::size_t> piecesDone{0};
    std::vector<std::vector<Blocks>> kept;  // by piece: what its pairs formed that the set lacked
    const std::atomic<bool>* stop = nullptr;
    std::atomic<bool> stopped{false};
};

// Takes pieces of the open row until none is left: the first step above.
void workRow(RowCrew& c) {
    for (;;) {
        const std::size_t p = c.nextPiece.fetch_add(1, std::memory_order_relaxed);
        if (p >= c.pieces) return;
        std::vector<Blocks>& out = c.kept[p];
        out.clear();
        // A relaxed load of the stop flag before each piece of 1024 pairs.
        if (c.stop != nullptr && c.stop->load(std::memory_order_relaxed)) {
            c.stopped.store(true, std::memory_order_relaxed);
        } else {
            const std::size_t last = std::min(c.length, (p + 1) * kRowPiece);
            for (std::size_t q = p * kRowPiece; q < last; ++q) {
                const Blocks& a = c.members[c.combined[q]];
                const Blocks meet = meetOf(a, c.y, c.n);
                if (!holds(*c.set, keyOf(meet, c.n))) out.push_back(meet);
                const Blocks join = joinOf(a, c.y, c.n);
                if (!holds(*c.set, keyOf(join, c.n))) out.push_back(join);
            }
        }
        c.piecesDone.fetch_add(1, std::memory_order_release);
    }
}

// A helper: sleeps until a row opens that it has not entered, enters it
// through state, works on it, and leaves; until the driver ends the crew.
void helpRows(RowCrew& c) {
    std::uint64_t entered = 0;  // the last row this helper entered
    const auto due = [&] { return c.over.load() || c.state.load() / RowCrew::kRowUnit > entered; };
    for (;;) {
        int looks = 0;
        while (!due() && looks < kLooksBeforeSleep) {
            ++looks;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        if (!due()) {
            // sleepers is raised before due is looked at again, and the
            // driver opens a row before it looks at sleepers (both in
            // sequential consistency): either this helper sees the row or
            // the driver sees the sleeper and wakes it.
            std::unique_lock<std::mutex> hold(c.lock);
            c.sleepers.fetch_add(1);
            c.wake.wait(hold, due);
            c.sleepers.fetch_sub(1);
        }
        if (c.over.load()) return;
        std::uint64_t s = c.state.load(std::memory_order_acquire);
        if (s % RowCrew::kRowUnit == RowCrew::kClosed || s / RowCrew::kRowUnit <= entered) {
            std::this_thread::yield();  // the driver is setting up the next row
            continue;
        }
        if (!c.state.compare_exchange_weak(s, s + 1, std::memory_order_acquire)) continue;
        entered = s / RowCrew::kRowUnit;
        workRow(c);
        c.state.fetch_sub(1, std::memory_order_release);
    }
}

// Starts up to threads - 1 helpers (as many as can be started).
void startCrew(RowCrew& c, int threads) {
    for (int w = 1; w < threads; ++w) {
        try {
            c.helpers.emplace_back(helpRows, std::ref(c));
        } catch (const std::system_error&) {
            break;  // fewer helpers share the rows
        }
    }
}

// Ends the helpers and waits for them.
void endCrew(RowCrew& c) {
    {
        const std::lock_guard<std::mutex> hold(c.lock);
        c.over.store(true);
    }
    c.wake.notify_all();
    for (std::thread& helper : c.helpers) helper.join();
    c.helpers.clear();
}

// The first step of the row of y against combined[0..length) on the crew:
// waits until no helper is inside the previous row, sets up this one, opens
// it, works on it and waits until every piece is done. False when the stop
// flag cut a piece short.
bool shareRow(RowCrew& c, const std::vector<Blocks>& members, const std::vector<std::uint32_t>& combined,
              std::size_t length, std::uint32_t y, int n, const KeySet& set) {
    std::uint64_t s = c.state.load(std::memory_order_acquire);
    for (;;) {
        if (s % RowCrew::kRowUnit == 0 &&
            c.state.compare_exchange_weak(s, s - s % RowCrew::kRowUnit + RowCrew::kClosed, std::memory_order_acquire)) {
            break;
        }
        std::this_thread::yield();
        s = c.state.load(std::memory_order_acquire);
    }
    const std::uint64_t row = s / RowCrew::kRowUnit + 1;
    c.members = members.data();
    c.combined = combined.data();
    c.length = length;
    c.y = members[y];
    c.n = n;
    c.set = &set;
    c.pieces = (length + kRowPiece - 1) / kRowPiece;
    if (c.kept.size() < c.pieces) c.kept.resize(c.pieces);
    c.nextPiece.store(0, std::memory_order_relaxed);
    c.piecesDone.store(0, std::memory_order_relaxed);
    c.state.store(row * RowCrew::kRowUnit);
    if (c.sleepers.load() > 0) {
        { const std::lock_guard<std::mutex> hold(c.lock); }  // a helper between its look and its wait is waiting now
        c.wake.notify_all();
    }
    workRow(c);
    while (c.piecesDone.load(std::memory_order_acquire) < c.pieces) std::this_thread::yield();
    return !c.stopped.load(std::memory_order_relaxed);
}

}  // namespace

bool generatesByWords(const WideWord* words, int count, int n) {
    return checkGeneration(words, count, n, nullptr) == CheckOutcome::generates;
}

CheckOutcome checkGeneration(const WideWord* words, int count, int n, const std::atomic<bool>* stop, int threads) {
    // The helpers are started at the first row long enough to share, and
    // ended on every way out.
    RowCrew crew;
    crew.stop = stop;
    bool crewStarted = false;
    struct CrewEnd {
        RowCrew& crew;
        ~CrewEnd() {
            if (!crew.helpers.empty()) endCrew(crew);
        }
    } crewEnd{crew};
    // A word holds at most kEngineMaxN elements; the table below is sized for
    // every partition of them at under half load: 2^24 slots at n = 12 (134 MB),
    // 2^26 at n = 13 (537 MB).
    if (n < 2 || n > kEngineMaxN) return CheckOutcome::fails;
    const std::int32_t atomTotal = n * (n - 1) / 2;
    // Every partition fits at under half load.
    std::uint64_t capacity = 64;
    while (capacity < 2 * static_cast<std::uint64_t>(bellNumber(n))) capacity *= 2;
    KeySet set{std::vector<std::uint64_t>(capacity, 0), capacity - 1};
    std::vector<Blocks> members;
    std::vector<std::uint8_t> isCombined;  // by member: combined already
    std::int32_t atoms = 0;
    // The members not yet combined, by height (n minus the number of
    // blocks), each list read from its cursor on.
    std::vector<std::uint32_t> waiting[kMaxElements];
    std::size_t cursor[kMaxElements] = {};
    const auto add = [&](const Blocks& b) {
        if (!insert(set, keyOf(b, n))) return;
        int blocks = 0;
        for (int e = 0; e < n; ++e) blocks += __builtin_ctz(b.of[e]) == e ? 1 : 0;
        waiting[n - blocks].push_back(static_cast<std::uint32_t>(members.size()));
        members.push_back(b);
        isCombined.push_back(0);
        if (blocks == n - 1) ++atoms;
    };
    for (int q = 0; q < count; ++q) add(blocksOfWord(words[q]));
    // Each member is combined, once, with every member combined before it,
    // and the check ends once it holds every atom (every partition is a join
    // of atoms). Turns alternate between the lowest member waiting and the
    // oldest: meets of low partitions reach the atoms soonest, but lowest
    // first alone starves the joins, and on some generating sets of n = 12
    // takes far longer than the order of adding. A member taken by one turn
    // is skipped by the other. The order changes only when a generating set
    // is recognised, not the closure.
    std::vector<std::uint32_t> combined;
    std::size_t oldest = 0;
    bool lowestTurn = true;
    for (;;) {
        if (atoms == atomTotal) break;
        std::uint32_t y = 0;
        if (lowestTurn) {
            int h = 0;
            while (h < n && (cursor[h] == waiting[h].size() || isCombined[waiting[h][cursor[h]]] != 0)) {
                if (cursor[h] == waiting[h].size()) {
                    ++h;
                } else {
                    ++cursor[h];
                }
            }
            if (h == n) break;
            y = waiting[h][cursor[h]++];
        } else {
            while (oldest < members.size() && isCombined[oldest] != 0) ++oldest;
            if (oldest == members.size()) break;
            y = static_cast<std::uint32_t>(oldest++);
        }
        lowestTurn = !lowestTurn;
        isCombined[y] = 1;
        // A row combines the new member with up to every partition of
        // n = 12, a good part of a second: the flag is looked at before it
        // and every 4096 members within it (a relaxed load beside 8192
        // closures of pairs). A row cut short leaves the set unchecked.
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) return CheckOutcome::stopped;
        if (threads > 1 && combined.size() >= kSharedRowFrom) {
            if (!crewStarted) {
                startCrew(crew, threads);
                crewStarted = true;
            }
            if (!shareRow(crew, members, combined, combined.size(), y, n, set)) return CheckOutcome::stopped;
            // The second step: what the pieces kept, added in the row's order.
            for (std::size_t p = 0; p < crew.pieces && atoms < atomTotal; ++p) {
                for (const Blocks& b : crew.kept[p]) {
                    add(b);
                    if (atoms == atomTotal) break;
                }
            }
            combined.push_back(y);
            continue;
        }
        for (std::size_t q = 0; q < combined.size() && atoms < atomTotal; ++q) {
            if ((q & 4095) == 4095 && stop != nullptr && stop->load(std::memory_order_relaxed)) {
                return CheckOutcome::stopped;
            }
            const Blocks a = members[combined[q]];
            const Blocks b = members[y];
            add(meetOf(a, b, n));
            add(joinOf(a, b, n));
        }
        combined.push_back(y);
    }
    return atoms == atomTotal ? CheckOutcome::generates : CheckOutcome::fails;
}

bool certificateGenerates(const WideWord* words, int count, const CheckStep* steps, std::size_t stepCount, int n) {
    if (n < 2 || n > kEngineMaxN || count < 0) return false;
    std::vector<Blocks> node;
    node.reserve(static_cast<std::size_t>(count) + stepCount);
    for (int q = 0; q < count; ++q) node.push_back(blocksOfWord(words[q]));
    for (std::size_t k = 0; k < stepCount; ++k) {
        const CheckStep& step = steps[k];
        const auto known = static_cast<std::int64_t>(node.size());
        if (step.left < 0 || step.right < 0 || step.left >= known || step.right >= known) return false;
        const Blocks& a = node[static_cast<std::size_t>(step.left)];
        const Blocks& b = node[static_cast<std::size_t>(step.right)];
        node.push_back(step.meet ? meetOf(a, b, n) : joinOf(a, b, n));
    }
    // An atom joins exactly two elements x < y: their blocks are {x, y}, and
    // every other element is alone.
    bool seen[kMaxElements][kMaxElements] = {};
    int atoms = 0;
    for (const Blocks& b : node) {
        int x = -1;
        int y = -1;
        bool atom = true;
        for (int e = 0; e < n && atom; ++e) {
            const int size = __builtin_popcount(b.of[e]);
            if (size == 1) continue;
            if (size != 2) {
                atom = false;
            } else if (x < 0) {
                x = e;
            } else if (y < 0) {
                y = e;
            } else {
                atom = false;
            }
        }
        // (x's block has two elements, and the only other one in a block of
        // two is y, so the block is {x, y}.)
        if (!atom || y < 0 || seen[x][y]) continue;
        seen[x][y] = true;
        ++atoms;
    }
    return atoms == n * (n - 1) / 2;
}

#include "engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "blocks.h"
#include "fastclosure.h"
#include "layers.h"
#include "shortcuts.h"
#include "symmetry.h"

namespace {

// ---- The layer as the workers read it --------------------------------------

struct LayerView {
    std::int32_t L;
    std::int32_t R;
    std::vector<std::int32_t> ranks;           // ranks[1..L]
    std::vector<std::uint16_t> rankPosition;   // rank -> position, 0 when not in the layer
    std::vector<std::int32_t> typeRep;         // position -> position of its type's representative
    std::vector<std::vector<std::uint16_t>> firstOrbitMin;  // [i][q]: orbits under Stab(p(i))
    std::int32_t bottomRank;
    std::int32_t topRank;
    std::vector<PairMask> anchored;            // position -> its anchored pairs (shortcuts.h)
};

LayerView view;

// A run of candidates: (i, j, k, *) for k = kFrom..kTo, or, when countOnly,
// candidates that are rejected by symmetry alone and only counted.
struct Task {
    std::int32_t i, j, kFrom, kTo;
    bool countOnly;
    std::int64_t candidates;
};

struct TaskResult {
    bool found;
    std::int64_t rejects;       // rejected before the generating candidate, or all
    std::int32_t position[4];
    std::int64_t closures;
};

std::int64_t choose2(std::int64_t m) { return m >= 2 ? m * (m - 1) / 2 : 0; }

// ---- Scratch of one worker --------------------------------------------------

struct Worker {
    FastClosure closure{};
    std::vector<std::uint32_t> covered;      // position -> stamp of the sublattice that covers it
    std::uint32_t stamp = 0;
    std::vector<std::uint16_t> thirdOrbitMin;
    std::vector<std::uint16_t> fourthOrbitMin;
    std::vector<std::uint16_t> parent;
    Generators gens{};
    // Recent proper sublattices [a, b, c, d] of the current (a, b), as
    // bitmaps of layer positions; a candidate (a, b, c', d') with c' and d'
    // in one of them lies in it and is rejected.
    static constexpr int kCached = 64;
    static constexpr std::int32_t kCachedMinimum = 32;  // smaller ones are cheap to recompute
    std::vector<std::uint64_t> cached[kCached];
    int cachedCount = 0;
    int cachedNext = 0;
    std::int32_t cachedFor[2] = {0, 0};  // the (i, j) the cached sublattices contain
    std::int32_t orbitsFor[2] = {0, 0};  // the (i, j) of thirdOrbitMin
    bool thirdSymmetric = false;
};

bool inCachedSublattice(const Worker& w, std::int32_t k, std::int32_t l) {
    for (int q = 0; q < w.cachedCount; ++q) {
        const std::uint64_t* bits = w.cached[q].data();
        if (((bits[k >> 6] >> (k & 63)) & (bits[l >> 6] >> (l & 63)) & 1U) != 0) return true;
    }
    return false;
}

// Remembers the layer positions of members [from, count) of the closure and
// of its base as one proper sublattice.
void cacheSublattice(Worker& w, const FastClosure& c) {
    std::vector<std::uint64_t>& bits = w.cached[w.cachedNext];
    std::fill(bits.begin(), bits.end(), 0);
    for (std::int32_t q = 0; q < c.count; ++q) {
        const std::int32_t pos = view.rankPosition[c.member[q]];
        if (pos != 0) bits[static_cast<std::size_t>(pos >> 6)] |= std::uint64_t{1} << (pos & 63);
    }
    w.cachedNext = (w.cachedNext + 1) % Worker::kCached;
    if (w.cachedCount < Worker::kCached) ++w.cachedCount;
}

// True when candidates with this member at position q in place of j, k or l
// are copies of earlier candidates: its type is represented before p(i).
inline bool earlierType(std::int32_t q, std::int32_t i) { return view.typeRep[q] < i; }

// The result of a task that found the generating set (i, j, k, l).
TaskResult foundAt(TaskResult result, std::int32_t i, std::int32_t j, std::int32_t k, std::int32_t l) {
    result.found = true;
    result.position[0] = i;
    result.position[1] = j;
    result.position[2] = k;
    result.position[3] = l;
    return result;
}

// Decides the candidates of one task in order, up to the first generating one.
//
// Shortcuts, each rejecting a candidate without a closure of its own:
//  - a member whose type has its representative before p(i), or a member
//    that a permutation fixing the earlier members maps to an earlier
//    position: the image of the candidate is a lexicographically smaller
//    candidate, which has the same verdict and was tried before; the search
//    only reaches this one when that one did not generate;
//  - d in [a, b, c]: then [a, b, c, d] = [a, b, c], which does not generate
//    (else the first fourth member would have been reported);
//  - d in a proper sublattice [a, b, c, d'] found for an earlier d', or c
//    and d both in a proper sublattice [a, b, c', d'] found earlier for the
//    same a and b (the worker remembers the last few large ones);
//  - the four split into S below a partition P other than the top and T
//    above a partition Q other than the bottom (see shortcuts.h);
//    with S or T empty this is a ^ b ^ c ^ d above the bottom, or
//    a v b v c v d below the top;
//  - the four share an anchored pair or an anchored set (see shortcuts.h):
//    [X] stays in the proper sublattice of that pair or set;
//  - a permutation other than the identity fixes all four members: it fixes
//    every element of [X], and not every partition.
TaskResult runTask(const Task& task, Worker& w, const std::atomic<std::int64_t>& firstFound,
                   std::int64_t taskIndex) {
    TaskResult result{false, 0, {0, 0, 0, 0}, 0};
    // Once an earlier task has found a generating set, this one's result is
    // never committed; a long closure then stops early.
    const AbandonRequest abandon{&firstFound, taskIndex};
    if (task.countOnly) {
        result.rejects = task.candidates;
        return result;
    }
    const std::int32_t L = view.L;
    const std::int32_t i = task.i;
    const std::int32_t j = task.j;
    const std::int32_t a = view.ranks[i];
    const std::int32_t b = view.ranks[j];
    FastClosure& c = w.closure;

    std::int32_t pair[3] = {a, b, 0};
    if (w.orbitsFor[0] != i || w.orbitsFor[1] != j) {
        // The orbits under the permutations fixing a and b serve every task
        // of this (i, j) that the worker takes.
        stabilizerGenerators(pair, 2, w.gens);
        w.thirdSymmetric = w.gens.count > 0;
        if (w.thirdSymmetric) {
            layerOrbits(w.gens, view.ranks.data(), L, view.rankPosition.data(), w.thirdOrbitMin.data(),
                        w.parent.data());
        }
        w.orbitsFor[0] = i;
        w.orbitsFor[1] = j;
    }
    const bool thirdSymmetric = w.thirdSymmetric;

    if (w.cachedFor[0] != i || w.cachedFor[1] != j) {
        w.cachedCount = 0;
        w.cachedNext = 0;
        w.cachedFor[0] = i;
        w.cachedFor[1] = j;
    }
    resetClosure(c);
    addMember(c, a);
    addMember(c, b);
    closeFast(c);  // [a, b] has at most four members
    const std::int32_t count2 = c.count;
    const std::int32_t atoms2 = c.atoms;

    for (std::int32_t k = task.kFrom; k <= task.kTo; ++k) {
        if (firstFound.load(std::memory_order_relaxed) < taskIndex) return result;
        if (earlierType(k, i) || (thirdSymmetric && w.thirdOrbitMin[k] != k)) {
            result.rejects += L - k;
            continue;
        }
        const std::int32_t cr = view.ranks[k];
        addMember(c, cr);
        ++result.closures;
        const ClosureOutcome third = closeFast(c, &abandon);
        if (third == ClosureOutcome::abandoned) return result;
        if (third == ClosureOutcome::everything) {
            // [a, b, c] is everything, so the first fourth member completes a
            // generating set.
            return foundAt(result, i, j, k, k + 1);
        }
        const std::int32_t count3 = c.count;
        const std::int32_t atoms3 = c.atoms;
        const SplitBounds bounds = splitBounds(a, b, cr, view.bottomRank, view.topRank);
        const PairMask anchored3 = view.anchored[i] & view.anchored[j] & view.anchored[k];

        pair[2] = cr;
        stabilizerGenerators(pair, 3, w.gens);
        const bool fourthSymmetric = w.gens.count > 0;
        if (fourthSymmetric) {
            layerOrbits(w.gens, view.ranks.data(), L, view.rankPosition.data(), w.fourthOrbitMin.data(),
                        w.parent.data());
        }
        const std::uint32_t stamp = ++w.stamp;

        for (std::int32_t l = k + 1; l <= L; ++l) {
            const std::int32_t d = view.ranks[l];
            if (earlierType(l, i) || hasRank(c, d) || w.covered[l] == stamp ||
                !isEmpty(anchored3 & view.anchored[l]) ||
                (fourthSymmetric && w.fourthOrbitMin[l] != l) || splitsBelowAndAbove(bounds, d) ||
                inCachedSublattice(w, k, l)) {
                ++result.rejects;
                continue;
            }
            if (fourthSymmetric) {
                // A permutation other than the identity that fixes all four
                // members fixes every partition of [a, b, c, d], so they do
                // not generate.
                const std::int32_t fixed[4] = {a, b, cr, d};
                stabilizerGenerators(fixed, 4, w.gens);
                if (w.gens.count > 0) {
                    ++result.rejects;
                    continue;
                }
            }
            const std::int32_t four[4] = {a, b, cr, d};
            if (shareAnchoredSet(four)) {
                ++result.rejects;
                continue;
            }
            addMember(c, d);
            ++result.closures;
            const ClosureOutcome fourth = closeFast(c, &abandon);
            if (fourth == ClosureOutcome::abandoned) return result;
            if (fourth == ClosureOutcome::everything) return foundAt(result, i, j, k, l);
            // [a, b, c, d] is a proper sublattice: later fourth members inside
            // it give subsets of it.
            if (c.count >= Worker::kCachedMinimum) cacheSublattice(w, c);
            for (std::int32_t q = count3; q < c.count; ++q) {
                const std::int32_t pos = view.rankPosition[c.member[q]];
                if (pos > l) w.covered[pos] = stamp;
            }
            truncateClosure(c, count3, atoms3);
            ++result.rejects;
        }
        truncateClosure(c, count2, atoms2);
    }
    return result;
}

// ---- Preparing the layer and the tasks ---------------------------------------

void prepareView(std::int32_t h) {
    const HeightLayer& layer = heightLayers[h];
    const std::int32_t L = layer.count;
    view.L = L;
    view.R = layer.representativeCount;
    view.ranks.assign(layer.ranks, layer.ranks + L + 1);
    view.rankPosition.assign(static_cast<std::size_t>(partitionList.listCount) + 1, 0);
    for (std::int32_t q = 1; q <= L; ++q) view.rankPosition[layer.ranks[q]] = static_cast<std::uint16_t>(q);

    // Type of each position: the representative among positions 1..R with
    // the same block sizes.
    view.typeRep.assign(static_cast<std::size_t>(L) + 1, 0);
    std::vector<BlockSizeVector> repVector(static_cast<std::size_t>(view.R) + 1);
    for (std::int32_t t = 1; t <= view.R; ++t) blockSizeVector(partitionList.word[layer.ranks[t]], repVector[t]);
    for (std::int32_t q = 1; q <= L; ++q) {
        BlockSizeVector v;
        blockSizeVector(partitionList.word[layer.ranks[q]], v);
        for (std::int32_t t = 1; t <= view.R; ++t) {
            if (sameBlockSizes(v, repVector[t])) {
                view.typeRep[q] = t;
                break;
            }
        }
    }

    view.firstOrbitMin.assign(static_cast<std::size_t>(view.R) + 1, {});
    std::vector<std::uint16_t> parent(static_cast<std::size_t>(L) + 1);
    Generators gens{};
    for (std::int32_t i = 1; i <= view.R; ++i) {
        std::vector<std::uint16_t>& orbitMin = view.firstOrbitMin[i];
        orbitMin.resize(static_cast<std::size_t>(L) + 1);
        const std::int32_t single[1] = {layer.ranks[i]};
        stabilizerGenerators(single, 1, gens);
        layerOrbits(gens, view.ranks.data(), L, view.rankPosition.data(), orbitMin.data(), parent.data());
    }

    view.anchored.assign(static_cast<std::size_t>(L) + 1, PairMask{0, 0});
    for (std::int32_t q = 1; q <= L; ++q) view.anchored[q] = anchoredPairs(layer.ranks[q]);

    // The bottom (all singletons) has rank 1; the top is the one-block word.
    view.bottomRank = 1;
    view.topRank = 1;
    for (std::int32_t r = 1; r <= partitionList.listCount; ++r) {
        if (heightOf(partitionList.word[r]) == partitionList.n - 1) view.topRank = r;
        if (heightOf(partitionList.word[r]) == 0) view.bottomRank = r;
    }
}

// Hands out the tasks in candidate order, one at a time: each (i, j) that
// symmetry or type rules out becomes part of a count-only task (consecutive
// ones merged), every other one is cut into runs of k of about chunk
// candidates. Not thread-safe: the caller holds the engine's lock.
class TaskSource {
public:
    explicit TaskSource(std::int64_t chunk) : chunk_(chunk) {}

    // The next task, or false when every candidate has been handed out.
    bool next(Task& task) {
        const std::int32_t L = view.L;
        bool counting = false;
        while (i_ <= view.R) {
            if (j_ > L - 2) {
                ++i_;
                j_ = i_ + 1;
                k_ = j_ + 1;
                continue;
            }
            if (earlierType(j_, i_) || view.firstOrbitMin[i_][j_] != j_) {
                if (!counting) task = Task{i_, j_, 0, -1, true, 0};
                counting = true;
                task.candidates += choose2(L - j_);
                ++j_;
                k_ = j_ + 1;
                continue;
            }
            if (counting) return true;  // the run of count-only pairs ends here
            task = Task{i_, j_, k_, k_, false, 0};
            while (task.kTo <= L - 1 && task.candidates < chunk_) {
                task.candidates += L - task.kTo;
                ++task.kTo;
            }
            --task.kTo;
            k_ = task.kTo + 1;
            if (k_ > L - 1) {
                ++j_;
                k_ = j_ + 1;
            }
            return true;
        }
        return counting;
    }

private:
    std::int64_t chunk_;
    std::int32_t i_ = 1;
    std::int32_t j_ = 2;
    std::int32_t k_ = 3;
};

}  // namespace

SearchOutcome runSearchEngine(const SearchRequest& request) {
    prepareFastClosure();
    prepareView(request.h);
    int threads = request.threads;
    if (threads <= 0) threads = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));

    // Small tasks keep both threads busy when the costly candidates crowd
    // together; the window bounds how far the workers run ahead of the
    // commits, and with it the memory for results.
    constexpr std::int64_t kChunk = 4096;
    constexpr std::int64_t kWindow = std::int64_t{1} << 15;
    TaskSource source(kChunk);
    std::vector<TaskResult> results(kWindow);
    std::vector<std::uint8_t> done(kWindow, 0);
    std::int64_t handedOut = 0;   // tasks taken by workers
    std::int64_t committed = 0;   // tasks committed, in order
    bool exhausted = false;       // the source has no more tasks
    bool stopping = false;
    std::mutex mutex;
    std::condition_variable taskDone;
    std::condition_variable slotFree;
    std::atomic<std::int64_t> firstFound{std::numeric_limits<std::int64_t>::max()};

    auto work = [&]() {
        auto w = std::make_unique<Worker>();
        w->covered.assign(static_cast<std::size_t>(view.L) + 1, 0);
        w->thirdOrbitMin.resize(static_cast<std::size_t>(view.L) + 1);
        w->fourthOrbitMin.resize(static_cast<std::size_t>(view.L) + 1);
        w->parent.resize(static_cast<std::size_t>(view.L) + 1);
        for (auto& bits : w->cached) bits.assign(static_cast<std::size_t>(view.L / 64 + 1), 0);
        for (;;) {
            Task task;
            std::int64_t t = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                slotFree.wait(lock, [&] { return stopping || exhausted || handedOut < committed + kWindow; });
                if (stopping || exhausted || handedOut > firstFound.load()) return;
                if (!source.next(task)) {
                    exhausted = true;
                    taskDone.notify_all();
                    return;
                }
                t = handedOut++;
            }
            const TaskResult r = runTask(task, *w, firstFound, t);
            if (r.found) {
                std::int64_t seen = firstFound.load();
                while (t < seen && !firstFound.compare_exchange_weak(seen, t)) {
                }
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                results[static_cast<std::size_t>(t % kWindow)] = r;
                done[static_cast<std::size_t>(t % kWindow)] = 1;
            }
            taskDone.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (int q = 0; q < threads; ++q) pool.emplace_back(work);

    SearchOutcome outcome{SearchVerdict::none, {0, 0, 0, 0}, 0, 0};
    const auto stopAsked = [&] { return request.stop != nullptr && request.stop->load(); };
    for (;;) {
        TaskResult r;
        bool committedOne = false;
        {
            std::unique_lock<std::mutex> lock(mutex);
            const std::size_t slot = static_cast<std::size_t>(committed % kWindow);
            // Wakes at least every tenth of a second to look at the stop flag
            // and to give the caller its tick.
            const bool ready = taskDone.wait_for(lock, std::chrono::milliseconds(100), [&] {
                return done[slot] != 0 || (exhausted && committed == handedOut);
            });
            if (ready && done[slot] == 0) break;  // every task committed
            if (ready) {
                r = results[slot];
                done[slot] = 0;
                ++committed;
                committedOne = true;
            }
        }
        if (!committedOne) {
            if (stopAsked()) {
                outcome.verdict = SearchVerdict::stopped;
                break;
            }
            if (request.onCommit != nullptr) request.onCommit(request.context, 0);
            continue;
        }
        slotFree.notify_all();
        outcome.closures += r.closures;
        outcome.rejected += r.rejects;
        if (request.onCommit != nullptr && r.rejects > 0) request.onCommit(request.context, r.rejects);
        if (r.found) {
            outcome.verdict = SearchVerdict::found;
            for (int q = 0; q < 4; ++q) outcome.position[q] = r.position[q];
            break;
        }
        if (stopAsked()) {
            outcome.verdict = SearchVerdict::stopped;
            break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    firstFound.store(-1);  // lets a worker in the middle of a task stop at once
    slotFree.notify_all();
    for (std::thread& th : pool) th.join();
    return outcome;
}

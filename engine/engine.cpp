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

#include "counting.h"
#include "decision.h"
#include "engine_lattice.h"
#include "fast_closure.h"
#include "layer_view.h"
#include "shortcuts.h"
#include "tasks.h"

// The scheduler: worker threads take the tasks in order from one source and
// leave their results in a window of slots; this thread commits the results
// in task order, calls onCommit and watches the stop flag.
SearchOutcome runSearchEngine(const SearchRequest& request) {
    SearchOutcome outcome{SearchVerdict::none, {0, 0, 0, 0}, 0, 0, request.start, DecidedBy{}};
    if (request.lattice == nullptr || request.layer == nullptr) {
        outcome.verdict = SearchVerdict::badStart;
        return outcome;
    }
    const EngineLayer& layer = *request.layer;
    const SearchPoint end = request.end.i == 0 ? searchEnd(layer) : request.end;
    if (!isSearchPoint(layer, request.start) || !isSearchPoint(layer, end) ||
        candidatesBefore(layer, end) < candidatesBefore(layer, request.start)) {
        outcome.verdict = SearchVerdict::badStart;
        return outcome;
    }
    if (outcome.next.i == 0) outcome.next = SearchPoint{1, 2, 3};
    // The candidates before the start count as decided and rejected.
    outcome.rejected = candidatesBefore(layer, outcome.next);
    outcome.decidedBy = decidedBefore(request.before, outcome.rejected);
    if (request.onCommit != nullptr && outcome.rejected > 0) {
        request.onCommit(request.context, outcome.rejected, outcome.next, outcome.decidedBy);
    }

    const EngineLattice& lattice = *request.lattice;
    // A layer in which too few elements move (shortcuts.h) fails as a whole:
    // the candidates from the start up to the end are rejected in one
    // commit, the count the search would reach rejecting them one by one.
    if (layer.L >= 1 && tooFewElementsMove(lattice.n, lattice.height[static_cast<std::size_t>(layer.ranks[1])])) {
        const std::int64_t rest = candidatesBefore(layer, end) - outcome.rejected;
        DecidedBy by{};
        by.count[ruleTooFewMove] = rest;
        outcome.rejected += rest;
        addDecided(outcome.decidedBy, by);
        outcome.next = end;
        if (request.onCommit != nullptr && rest > 0) request.onCommit(request.context, rest, outcome.next, by);
        return outcome;
    }
    // The caller's prepared view serves again when it was made for this
    // lattice and layer; otherwise the view is prepared here.
    LayerView ownView;
    SearchContext context;
    context.view = &viewForSearch(request.prepared, lattice, request.h, layer, ownView);
    context.firstFound.store(std::numeric_limits<std::int64_t>::max());
    context.stop = request.stop;
    // A count never finds "the" set: no task is cancelled for an earlier
    // one's, and every task's orbits are committed.
    context.counting = request.count != nullptr;
    context.extraRule = request.extraRule;
    context.extraRuleContext = request.extraRuleContext;
    const LayerView& view = *context.view;
    int threads = request.threads;
    if (threads <= 0) threads = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));

    // Small tasks keep both threads busy when the costly candidates crowd
    // together; the window bounds how far the workers run ahead of the
    // commits, and with it the memory for results.
    constexpr std::int64_t kChunk = 4096;
    constexpr std::int64_t kWindow = std::int64_t{1} << 15;
    TaskSource source = startTasks(view, outcome.next, kChunk, end);
    // The slots of the window: a task's result and the point after it.
    std::vector<TaskResult> results(kWindow);
    std::vector<SearchPoint> ends(kWindow);
    std::vector<std::uint8_t> done(kWindow, 0);
    // Counting: the orbits each slot's task counted. Vectors are swapped in
    // and out, never copied, so their storage circulates between the workers
    // and the commits instead of being allocated per task.
    std::vector<std::vector<CountedOrbit>> slotOrbits(context.counting ? kWindow : 0);
    std::vector<CountedOrbit> committing;
    const std::int64_t nFactorial = factorial(lattice.n);
    std::int64_t handedOut = 0;   // tasks taken by workers
    std::int64_t committed = 0;   // tasks committed, in order
    bool exhausted = false;       // the source has no more tasks
    bool stopping = false;
    std::mutex mutex;
    std::condition_variable taskDone;
    std::condition_variable slotFree;
    std::atomic<std::int64_t>& firstFound = context.firstFound;

    auto work = [&]() {
        auto w = std::make_unique<Worker>();
        prepareWorker(*w, view);
        for (;;) {
            Task task;
            std::int64_t t = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                slotFree.wait(lock, [&] { return stopping || exhausted || handedOut < committed + kWindow; });
                if (stopping || exhausted || handedOut > firstFound.load()) return;
                if (!nextTask(source, view, task)) {
                    exhausted = true;
                    taskDone.notify_all();
                    return;
                }
                t = handedOut++;
            }
            w->counted.clear();
            const TaskResult r = runTask(context, task, *w, t);
            if (r.found) {
                std::int64_t seen = firstFound.load();
                while (t < seen && !firstFound.compare_exchange_weak(seen, t)) {
                }
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                results[static_cast<std::size_t>(t % kWindow)] = r;
                ends[static_cast<std::size_t>(t % kWindow)] = task.end;
                done[static_cast<std::size_t>(t % kWindow)] = 1;
                if (context.counting) slotOrbits[static_cast<std::size_t>(t % kWindow)].swap(w->counted);
            }
            taskDone.notify_all();
        }
    };
    std::vector<std::thread> pool;
    for (int q = 0; q < threads; ++q) pool.emplace_back(work);

    const auto stopAsked = [&] { return request.stop != nullptr && request.stop->load(); };
    for (;;) {
        TaskResult r;
        SearchPoint end{0, 0, 0};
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
                end = ends[slot];
                done[slot] = 0;
                if (context.counting) slotOrbits[slot].swap(committing);
                ++committed;
                committedOne = true;
            }
        }
        if (!committedOne) {
            if (stopAsked()) {
                outcome.verdict = SearchVerdict::stopped;
                break;
            }
            if (request.onCommit != nullptr) request.onCommit(request.context, 0, outcome.next, DecidedBy{});
            continue;
        }
        slotFree.notify_all();
        if (r.abandoned) {
            // Only a stop abandons a task that is committed next: an
            // earlier task that found a set would have ended the loop.
            outcome.verdict = SearchVerdict::stopped;
            break;
        }
        if (context.counting) {
            for (const CountedOrbit& orbit : committing) {
                addOrbit(*request.count, orbit, view.typeRep.data(), nFactorial);
                if (request.onOrbit != nullptr) request.onOrbit(request.context, orbit);
            }
            committing.clear();
        }
        outcome.closures += r.closures;
        outcome.rejected += r.rejects;
        addDecided(outcome.decidedBy, r.by);
        outcome.next = r.found ? SearchPoint{r.position[0], r.position[1], r.position[2]} : end;
        if (request.onCommit != nullptr) request.onCommit(request.context, r.rejects, outcome.next, r.by);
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

#include "thread_transport.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "tasks.h"
#include "unit_scheduler.h"

namespace {

using Clock = std::chrono::steady_clock;

// Threads share each unit's tasks (below), so a unit's size only sets how
// often the scheduler hears from them: a hundredth of a second keeps its
// work per unit under a thousandth.
constexpr double kThreadUnitSeconds = 0.01;
constexpr double kThreadFirstUnitSeconds = 0.002;
// Units each worker of the scheduler holds: while the earliest unit waits
// for one long task, the threads go on with the later ones.
constexpr int kThreadUnitsAhead = 4;
// Candidates per task at least: the granularity at which threads share a
// costly stretch, and at which a cancel or a stop reaches a task not yet
// begun.
constexpr std::int64_t kTaskChunk = 4096;
// The time a task should take, from which the pool sizes its tasks (see
// TaskCost): far above the cost of taking one (a lock and a few hundred
// instructions), far below the time at which a stretch left to one thread
// would be felt.
constexpr double kTaskTargetSeconds = 0.0002;
// The weight of the tasks done so far against the next one in TaskCost.
constexpr double kTaskCostDecay = 0.9;
// The least time a unit runs before it stops over time (takeTask).
constexpr double kThreadLeastBudget = 1.0;

// A task of a unit, handed out and not yet added to the unit's answer.
struct TaskSlot {
    bool done = false;
    TaskResult result{};
    SearchPoint end{};
    std::vector<CountedOrbit> orbits;  // counting: the task's orbits
};

// A unit handed to the pool. Its tasks (tasks.h) go, in order, to whichever
// thread comes free; their results are added to its answer in order, and
// the answer goes back when the last one is done. So the threads share the
// tasks of the earliest units, as they would tasks of one source, and a
// costly stretch is never left to one thread.
struct OpenUnit {
    int worker;                    // the scheduler's worker it was handed to
    UnitOrder order;
    TaskSource source;
    bool exhausted = false;        // no more tasks are handed out
    bool cutShort = false;         // ... because a cancel or a stop came first
    bool overTime = false;         // ... because the unit ran past its budget
    std::int64_t handed = 0;
    std::int64_t done = 0;
    // The tasks handed out and not yet added to the answer, in order from
    // the one numbered firstSlot: only those that finished before an
    // earlier one wait here, so a unit of many tasks holds few.
    std::deque<TaskSlot> slots;
    std::int64_t firstSlot = 0;
    UnitAnswer answer{};           // the tasks added so far, in order
    bool ended = false;            // a task found a set or was abandoned: later ones add nothing
    bool begun = false;
    Clock::time_point started;
    Clock::time_point sent;
};

// What a candidate has recently cost, from which the pool cuts its tasks.
//
// Where nearly every third member is rejected by the orbits of its pair, a
// task of kTaskChunk candidates is one third member at the layers of n = 12
// (a pair has about L^2 / 2 candidates) and takes well under a microsecond:
// the threads then spent their time taking tasks, one at a time under the
// pool's lock, and more threads decided fewer candidates a second. So a task
// is cut to about kTaskTargetSeconds at the recent cost per candidate, at
// least kTaskChunk candidates and at most kMaxThirds third members (tasks.h),
// so that a task that meets a costly stretch before the estimate has seen
// it stays short enough to leave the stretch to all threads soon after. The
// estimate is an average of the tasks' costs per candidate weighted by their
// times, so that one costly task weighs at once against many cheap ones.
// Only the cutting into tasks depends on it, never a verdict.
struct TaskCost {
    double weightedRate = 0;  // sum of seconds * (seconds per candidate), decayed
    double weight = 0;        // sum of seconds, decayed
};

// Takes in a task of `candidates` candidates that took `seconds`.
void addTaskCost(TaskCost& cost, WideCount candidates, double seconds) {
    if (candidates <= 0 || seconds <= 0) return;
    cost.weightedRate = kTaskCostDecay * cost.weightedRate + seconds * (seconds / static_cast<double>(candidates));
    cost.weight = kTaskCostDecay * cost.weight + seconds;
}

// The candidates of the next task: kTaskTargetSeconds at the recent cost,
// at least kTaskChunk.
std::int64_t taskChunk(const TaskCost& cost) {
    if (cost.weight <= 0 || cost.weightedRate <= 0) return kTaskChunk;
    const double chunk = kTaskTargetSeconds * cost.weight / cost.weightedRate;
    if (!(chunk < 1.0e18)) return std::int64_t{1000000000000000000};
    return std::max(kTaskChunk, static_cast<std::int64_t>(chunk));
}

// The pool's shared state, under its mutex: the open units in candidate
// order, the answers in the order they were made, and the end of the
// search.
struct Pool {
    SearchContext* context;
    const EngineLayer* layer;
    std::mutex mutex;
    std::deque<std::unique_ptr<OpenUnit>> open;
    std::condition_variable workWaiting;
    std::deque<std::pair<int, UnitAnswer>> answers;
    std::condition_variable answerWaiting;
    bool closing = false;
    TaskCost cost;
};

// Lowers the cancel line to at most line: every task that starts past it is
// abandoned or not begun.
void lowerCancelLine(std::atomic<std::int64_t>& firstFound, std::int64_t line) {
    std::int64_t seen = firstFound.load();
    while (line < seen && !firstFound.compare_exchange_weak(seen, line)) {
    }
}

// Adds the result of the next task of u, in order, to u's answer: rejects
// and orbits up to the first task that found a set or was abandoned.
void addInOrder(OpenUnit& u, const TaskResult& r, SearchPoint end, const std::vector<CountedOrbit>& orbits) {
    if (u.ended) return;
    UnitAnswer& answer = u.answer;
    if (r.abandoned) {
        answer.verdict = SearchVerdict::stopped;
        u.ended = true;
        return;
    }
    answer.rejects += r.rejects;
    answer.closures += r.closures;
    addDecided(answer.by, r.by);
    answer.orbits.insert(answer.orbits.end(), orbits.begin(), orbits.end());
    if (r.found) {
        answer.verdict = SearchVerdict::found;
        for (int q = 0; q < 4; ++q) answer.position[q] = r.position[q];
        answer.next = SearchPoint{r.position[0], r.position[1], r.position[2]};
        u.ended = true;
        return;
    }
    answer.next = end;
}

// The answer of a unit whose tasks are all done and added. Writes u.
UnitAnswer answerOf(OpenUnit& u) {
    UnitAnswer answer = std::move(u.answer);
    answer.id = u.order.id;
    if (!u.ended && (u.cutShort || u.overTime)) answer.verdict = SearchVerdict::stopped;
    if (!u.ended && !u.cutShort && u.overTime) answer.overTime = true;
    if (!u.ended && !u.cutShort && !u.overTime) answer.next = u.order.to;
    const Clock::time_point now = Clock::now();
    answer.seconds = u.begun ? std::chrono::duration<double>(now - u.started).count() : 0;
    answer.waitSeconds = u.begun ? std::chrono::duration<double>(u.started - u.sent).count() : 0;
    return answer;
}

// Answers the unit at place q of the open ones, whose tasks are all done,
// and closes it. Called with the lock held.
void answerUnit(Pool& pool, std::size_t q) {
    OpenUnit& u = *pool.open[q];
    pool.answers.emplace_back(u.worker, answerOf(u));
    pool.open.erase(pool.open.begin() + static_cast<std::ptrdiff_t>(q));
    pool.answerWaiting.notify_one();
}

// Takes the next task of the earliest open unit that has one into task,
// with the pointKey of its first point, the unit and the task's place in it;
// false when the pool closes. Called with the lock held.
bool takeTask(Pool& pool, std::unique_lock<std::mutex>& lock, Task& task, std::int64_t& first, OpenUnit*& unit,
              std::size_t& place) {
    const LayerView& view = *pool.context->view;
    for (;;) {
        for (std::size_t q = 0; q < pool.open.size(); ++q) {
            OpenUnit& u = *pool.open[q];
            if (u.exhausted) continue;  // answered by the thread that ends its last task
            // A unit sized from the rate of a fast stretch may meet a slow
            // one (at n = 9, h = 4 a unit of a hundredth of a second once
            // ran for an hour), and while it runs the scheduler commits
            // nothing: no progress, no checkpoint. Past its budget, or a
            // second when that is longer, it hands out no more tasks and
            // answers how far it came in order once its tasks are done; the
            // scheduler hands out the rest again. (The budget alone would
            // cut the units of the costly tasks near a set into many, each
            // a round trip through the scheduler.)
            const double budget = std::max(u.order.budgetSeconds, kThreadLeastBudget);
            const bool pastBudget =
                u.begun && std::chrono::duration<double>(Clock::now() - u.started).count() > budget;
            if (!pastBudget) u.source.chunk = taskChunk(pool.cost);
            if (pastBudget) {
                u.overTime = true;
            } else if (nextTask(u.source, view, task)) {
                first = pointKey(task.from);
                const bool unwanted = pool.context->firstFound.load() < first ||
                                      (pool.context->stop != nullptr && pool.context->stop->load());
                if (!unwanted) {
                    if (!u.begun) {
                        u.begun = true;
                        u.started = Clock::now();
                    }
                    place = static_cast<std::size_t>(u.handed++);
                    u.slots.emplace_back();
                    u.slots.back().end = task.end;
                    unit = &u;
                    return true;
                }
                // Cancelled, or an earlier set was found: the rest of the
                // unit is not wanted, and its pair is not even set up.
                u.cutShort = true;
            }
            u.exhausted = true;
            if (u.done == u.handed) {
                answerUnit(pool, q);
                --q;
            }
        }
        if (pool.closing) return false;
        pool.workWaiting.wait(lock);
    }
}

// The loop of one worker thread on the scratch in slot (prepared here when
// empty): tasks of the open units, earliest first, until the pool closes.
void serve(Pool& pool, std::unique_ptr<Worker>& slot) {
    if (slot == nullptr) {
        slot = std::make_unique<Worker>();
        prepareWorker(*slot, *pool.context->view);
    }
    Worker* w = slot.get();
    std::unique_lock<std::mutex> lock(pool.mutex);
    Task task{};
    std::int64_t first = 0;
    OpenUnit* unit = nullptr;
    std::size_t place = 0;
    while (takeTask(pool, lock, task, first, unit, place)) {
        lock.unlock();
        w->counted.clear();
        const Clock::time_point taskStarted = Clock::now();
        const TaskResult r = runTask(*pool.context, task, *w, first);
        const double taskSeconds = std::chrono::duration<double>(Clock::now() - taskStarted).count();
        // A set makes every later task useless at once: the cancel line
        // moves to this task's start.
        if (r.found) lowerCancelLine(pool.context->firstFound, first);
        lock.lock();
        if (!r.abandoned && !task.countOnly) addTaskCost(pool.cost, task.candidates, taskSeconds);
        OpenUnit& u = *unit;
        if (place == static_cast<std::size_t>(u.firstSlot)) {
            // Next in order (the common case): added at once, with the
            // orbits read from the worker, then the tasks after it that
            // finished first.
            addInOrder(u, r, task.end, w->counted);
            u.slots.pop_front();
            ++u.firstSlot;
            while (!u.slots.empty() && u.slots.front().done) {
                addInOrder(u, u.slots.front().result, u.slots.front().end, u.slots.front().orbits);
                u.slots.pop_front();
                ++u.firstSlot;
            }
        } else {
            TaskSlot& waiting = u.slots[place - static_cast<std::size_t>(u.firstSlot)];
            waiting.result = r;
            waiting.orbits = w->counted;
            waiting.done = true;
        }
        if (++u.done == u.handed && u.exhausted) {
            for (std::size_t q = 0; q < pool.open.size(); ++q) {
                if (pool.open[q].get() == &u) {
                    answerUnit(pool, q);
                    break;
                }
            }
        }
    }
}

void sendToThreads(void* context, int worker, const UnitOrder& order) {
    Pool& pool = *static_cast<Pool*>(context);
    auto u = std::make_unique<OpenUnit>();
    u->worker = worker;
    u->order = order;
    u->source = startTasks(*pool.context->view, order.from, kTaskChunk, order.to);
    u->sent = Clock::now();
    u->answer.verdict = SearchVerdict::none;
    u->answer.next = order.from;
    {
        // The open units stay in candidate order, whatever the order in
        // which they came: the threads serve the earliest first, and the
        // scheduler commits in candidate order. The rest of a unit that ran
        // out of time comes back after the units handed out behind it, and
        // at the back of the line it waited for each of them to run out of
        // time in turn: at n = 12, h = 5 on 4 threads the commits then moved
        // by one second of work in ten, while the threads decided far
        // ahead of them.
        std::lock_guard<std::mutex> lock(pool.mutex);
        auto place = pool.open.end();
        while (place != pool.open.begin() && pointBefore(u->order.from, (*(place - 1))->order.from)) --place;
        pool.open.insert(place, std::move(u));
    }
    pool.workWaiting.notify_all();
}

// No unit from candidate first on is wanted: a task starting at or after it
// is abandoned or not begun (runTask's test is firstFound < the pointKey of
// its first point).
void cancelThreadsFrom(void* context, WideCount first) {
    Pool& pool = *static_cast<Pool*>(context);
    // The tasks start at points, so those whose first candidate is first or
    // later are those from the first point at or after it on.
    const SearchPoint from = pointAfter(*pool.layer, SearchPoint{1, 2, 3}, first);
    lowerCancelLine(pool.context->firstFound, pointKey(from) - 1);
    pool.workWaiting.notify_all();
}

TransportEvent pollThreads(void* context, int& worker, UnitAnswer& answer) {
    Pool& pool = *static_cast<Pool*>(context);
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (pool.answers.empty()) return TransportEvent::none;
    worker = pool.answers.front().first;
    answer = std::move(pool.answers.front().second);
    pool.answers.pop_front();
    return TransportEvent::answer;
}

// Waits for the next answer, at most a few milliseconds, so that the
// scheduler still looks at the stop flag and gives its ticks.
void pauseForThreads(void* context) {
    Pool& pool = *static_cast<Pool*>(context);
    std::unique_lock<std::mutex> lock(pool.mutex);
    pool.answerWaiting.wait_for(lock, std::chrono::milliseconds(5), [&] { return !pool.answers.empty(); });
}

}  // namespace

SearchOutcome scheduleOnThreads(const SearchRequest& request, SearchContext& context, int threads) {
    Pool pool;
    pool.context = &context;
    pool.layer = request.layer;
    KeptWorkers own;
    KeptWorkers& kept = request.keptWorkers != nullptr ? *request.keptWorkers : own;
    keepWorkersFor(kept, *context.view, request.h, threads);
    std::vector<std::thread> team;
    for (int q = 0; q < threads; ++q) {
        team.emplace_back(serve, std::ref(pool), std::ref(kept.workers[static_cast<std::size_t>(q)]));
    }

    UnitTransport transport{&pool, threads, sendToThreads, cancelThreadsFrom, pollThreads, pauseForThreads};
    transport.unitSeconds = kThreadUnitSeconds;
    transport.firstUnitSeconds = kThreadFirstUnitSeconds;
    transport.unitsAhead = kThreadUnitsAhead;
    transport.cutAtPairs = false;
    std::int64_t ids = 1;
    UnitStatistics statistics{};
    const SearchOutcome outcome = scheduleUnits(request, transport, ids, statistics);

    // The scheduler returns with no unit out: the threads only wait for
    // work, and leave.
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        pool.closing = true;
    }
    pool.workWaiting.notify_all();
    for (std::thread& th : team) th.join();
    return outcome;
}

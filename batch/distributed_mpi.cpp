// The build with MPI: rank 0 coordinates, the other ranks decide units.
//
// Messages are short arrays of 64-bit integers on MPI_COMM_WORLD:
//   rank 0 -> worker  unit     a range [from, to) of one layer, with an id
//                     cancel   the units of a search from a candidate on are
//                              not wanted
//                     release  no more units come
//   worker -> rank 0  greeting the worker's thread count, once
//                     result   what the engine said about one unit
//                     orbits   right after the result of a unit of a count:
//                              the orbits the unit counted, in candidate
//                              order, five numbers each (the four layer
//                              positions and the order of the stabiliser)
// Every search has a serial number, so a cancel never touches a unit of a
// later search. Rank 0 keeps two units outstanding per worker, so that a
// worker finds its next unit waiting when it sends a result and never idles
// on a message.
//
// A worker stops a unit that runs past a time budget (at its next commit)
// and reports how far it came; rank 0 hands out the rest again, cut to the workers' rates. So no
// unit holds up the others for long, however the cost per candidate changes
// along the layer.
//
// Open MPI's blocking calls spin on the processor. The workers' threads need
// every core, so rank 0, and a worker without a unit, wait by probing with
// short sleeps instead.
#include "distributed.h"

#include <fcntl.h>
#include <mpi.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <thread>
#include <vector>

#include "capacity.h"
#include "counting.h"
#include "interrupt.h"
#include "enginelattice.h"
#include "layerview.h"
#include "memory_list.h"
#include "status.h"

namespace {

using Clock = std::chrono::steady_clock;

bool mpiStarted = false;
int ownRank = 0;
int ranks = 1;

constexpr int kUnitTag = 1;
constexpr int kCancelTag = 2;
constexpr int kReleaseTag = 3;
constexpr int kResultTag = 4;
constexpr int kGreetingTag = 5;
constexpr int kOrbitsTag = 6;

// The fields of a unit message. The layer's size, representatives and
// candidates let a worker check that it built the same layer.
enum UnitField {
    uId, uSerial, uHeight, uCount, uRepresentatives, uCandidates, uFromI, uFromJ, uFromK, uToI, uToJ, uToK,
    uBudgetMicros, uCounting, uFields
};

// The fields of a result message: the engine's outcome for the unit, its
// rejects counted from the unit's start, whether the time budget ended it,
// the microseconds the engine ran, the microseconds the worker waited for
// the unit after its last result, and the rejects split by rule (decided_by.h).
enum ResultField {
    rId, rVerdict, rRejects, rP0, rP1, rP2, rP3, rClosures, rNextI, rNextJ, rNextK, rOverTime, rMicros, rWaitMicros,
    rBy, rFields = rBy + kDecisionRules
};

// Rank 0 looks for results every 5 ms: a worker has its next unit waiting
// when it sends one, so the pause costs no worker time, and rank 0 uses
// about a thousandth of a core. A worker without a unit looks every 1 ms.
constexpr auto kCoordinatorPause = std::chrono::milliseconds(5);
constexpr auto kWorkerPause = std::chrono::milliseconds(1);

// Work per unit: about a second, from the worker's measured rate. That makes
// each message pair cost well under 1 % of a unit, and leaves about a second
// of idling at the end of a layer. Early in a search units are shorter, a
// tenth of the time so far: a generating set found early then leaves little
// work done in vain on the units after it. A worker stops a unit at twice
// its time, so that the rest of a costly range is soon shared out.
constexpr double kUnitSeconds = 1.0;
constexpr double kFirstUnitSeconds = 0.05;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

SearchPoint pointOf(const std::int64_t* fields) {
    return SearchPoint{static_cast<std::int32_t>(fields[0]), static_cast<std::int32_t>(fields[1]),
                       static_cast<std::int32_t>(fields[2])};
}

[[noreturn]] void abortJob(const char* message) {
    std::fprintf(stderr, "%s%s\n", messagePrefix().c_str(), message);
    std::fflush(stderr);
    MPI_Abort(MPI_COMM_WORLD, kInternalErrorStatus);
    std::_Exit(kInternalErrorStatus);
}

// ---------------------------------------------------------------- workers

// The units of search serial from candidate first on are not wanted.
struct Cancel {
    std::int64_t serial, first;
};

// A worker's state while it serves: the cancels received, and the unit
// that runs with its stop flag.
struct WorkerState {
    const BatchList* list;      // built like rank 0's
    EngineLayer layer;          // of the height of the last unit
    std::int32_t layerHeight;   // 0 before the first unit
    PreparedView prepared;      // the engine's view of that layer, kept from unit to unit
    std::vector<Cancel> cancels;
    std::int64_t serial;        // of the running unit
    std::int64_t first;         // candidatesBefore its start
    std::int64_t decided;       // the rejects reported so far, those before the start included
    Clock::duration budget;     // of the running unit
    std::atomic<bool> stop;
    bool overTime;              // the budget stopped it
    Clock::time_point started;
    Clock::time_point lastPoll;
    // A unit of a count: the orbits committed, in candidate order (the
    // tally only serves the engine's counting mode).
    CountTally tally;
    std::vector<CountedOrbit> orbits;
};

bool isCancelled(const WorkerState& s, std::int64_t serial, std::int64_t first) {
    for (const Cancel& c : s.cancels) {
        if (c.serial == serial && c.first <= first) return true;
    }
    return false;
}

// Receives every cancel message that has arrived.
void takeCancels(WorkerState& s) {
    for (;;) {
        int waiting = 0;
        MPI_Iprobe(0, kCancelTag, MPI_COMM_WORLD, &waiting, MPI_STATUS_IGNORE);
        if (waiting == 0) return;
        std::int64_t cancel[2];
        MPI_Recv(cancel, 2, MPI_INT64_T, 0, kCancelTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        s.cancels.push_back(Cancel{cancel[0], cancel[1]});
    }
}

// The engine's callback in a worker. Past the time budget the unit ends
// right after a commit that took it beyond its start: the rest goes back
// with progress made and little work lost, and a unit whose first task alone
// outlasts the budget still goes on (stopping it there would make no
// progress at all). At most every 20 ms it looks for a cancel of the unit
// and for a signal, and stops the engine on either.
void onUnitCommit(void* context, std::int64_t rejects, SearchPoint, const DecidedBy&) {
    WorkerState& s = *static_cast<WorkerState*>(context);
    s.decided += rejects;
    const Clock::time_point now = Clock::now();
    if (rejects > 0 && s.decided > s.first && now - s.started > s.budget) {
        s.overTime = true;
        s.stop.store(true);
    }
    if (now - s.lastPoll < std::chrono::milliseconds(20)) return;
    s.lastPoll = now;
    takeCancels(s);
    if (stopRequested.load() || isCancelled(s, s.serial, s.first)) s.stop.store(true);
}

// The engine's orbit callback in a worker: the unit's orbits, as committed.
void onUnitOrbit(void* context, const CountedOrbit& orbit) {
    static_cast<WorkerState*>(context)->orbits.push_back(orbit);
}

// Decides the unit u on threads threads into result. A unit cancelled
// before it starts, or one that comes after a signal, is not run and is
// answered as stopped at its start.
void decideUnit(WorkerState& s, const std::int64_t* u, int threads, std::int64_t* result) {
    const auto h = static_cast<std::int32_t>(u[uHeight]);
    if (h < 1 || h > s.list->n - 2) abortJob("internal error: a unit names a height this list lacks");
    if (s.layerHeight != h) {
        orderLayer(s.list->lattice, h, s.layer);
        s.layerHeight = h;
    }
    const EngineLayer& layer = s.layer;
    if (layer.L != u[uCount] || layer.R != u[uRepresentatives] || layerCandidates(layer.L, layer.R) != u[uCandidates]) {
        abortJob("internal error: this process built another layer than rank 0 (another program version?)");
    }
    const SearchPoint from = pointOf(u + uFromI);
    const SearchPoint to = pointOf(u + uToI);
    if (!isSearchPoint(layer, from) || !isSearchPoint(layer, to)) abortJob("internal error: a unit outside the layer");
    std::fill(result, result + rFields, 0);
    result[rId] = u[uId];
    result[rVerdict] = static_cast<std::int64_t>(SearchVerdict::stopped);
    result[rNextI] = from.i;
    result[rNextJ] = from.j;
    result[rNextK] = from.k;
    s.serial = u[uSerial];
    s.first = candidatesBefore(layer, from);
    s.orbits.clear();
    takeCancels(s);
    if (stopRequested.load() || isCancelled(s, s.serial, s.first)) return;

    s.stop.store(false);
    s.overTime = false;
    s.decided = 0;
    s.budget = std::chrono::microseconds(u[uBudgetMicros]);
    s.started = Clock::now();
    s.lastPoll = s.started;
    SearchRequest request{h, threads, &s.stop, onUnitCommit, &s, from, &s.list->lattice, &layer};
    request.end = to;
    request.prepared = &s.prepared;
    if (u[uCounting] != 0) {
        s.tally = CountTally{};
        request.count = &s.tally;
        request.onOrbit = onUnitOrbit;
    }
    const SearchOutcome outcome = runSearchEngine(request);
    result[rMicros] = static_cast<std::int64_t>(secondsSince(s.started) * 1e6);
    if (outcome.verdict == SearchVerdict::badStart) abortJob("internal error: the engine refused a unit");
    result[rVerdict] = static_cast<std::int64_t>(outcome.verdict);
    result[rRejects] = outcome.rejected - s.first;
    for (int q = 0; q < 4; ++q) result[rP0 + q] = outcome.position[q];
    result[rClosures] = outcome.closures;
    // The engine counts the candidates before the unit's start as decided
    // by an earlier run; they are not the unit's.
    DecidedBy by = outcome.decidedBy;
    by.count[ruleEarlierRun] -= s.first;
    for (int q = 0; q < kDecisionRules; ++q) result[rBy + q] = by.count[q];
    result[rNextI] = outcome.next.i;
    result[rNextJ] = outcome.next.j;
    result[rNextK] = outcome.next.k;
    result[rOverTime] = outcome.verdict == SearchVerdict::stopped && s.overTime && !stopRequested.load() &&
                        !isCancelled(s, s.serial, s.first);
}

// ---------------------------------------------------------------- rank 0

// A range of the search, in the list of ranges not yet committed.
struct Unit {
    std::int64_t id;
    int worker;                  // deciding it; 0: waiting to be handed out
    SearchPoint from, to;
    std::int64_t carriedRejects;  // decided in order before from by earlier runs that ran out of time
    std::int64_t carriedClosures;
    DecidedBy carriedBy;          // how the carried rejects were decided
    bool answered;
    std::int64_t result[rFields];
    std::vector<CountedOrbit> orbits;  // a count's: those of the carried rejects, then the result's
};

// What rank 0 knows of one worker.
struct WorkerLoad {
    int outstanding;        // units handed out and not answered
    double rate;            // candidates per second in its recent units; 0 while unknown
    std::int64_t lastSize;  // candidates of the last unit handed to it
    bool started;           // has had a unit in this search
};

// The work units of one search, for the report.
struct UnitStatistics {
    std::vector<double> unitSeconds;  // engine time of each unit that ran
    double busySeconds;               // their sum
    double waitSeconds;               // the workers' waits for their next unit after a result
    double wallSeconds;
    double cpuSeconds;                // rank 0's processor time
    std::int64_t overTime;            // units that ran out of time
    std::int64_t cancelled;           // units stopped or skipped
};

// The whole state of rank 0 during one distributed search.
struct Coordinator {
    const SearchRequest* request;
    const EngineLayer* layer;
    SearchPoint cursor;            // the first point of the range not in units
    SearchPoint end;
    std::int64_t limit;            // no unit from this candidate on is wanted
    std::deque<Unit> units;        // the ranges from the last commit to the cursor, in candidate order
    std::vector<WorkerLoad> loads; // by rank; entry 0 unused
    bool stopping;
    bool decided;                  // the outcome's verdict is known
    SearchOutcome outcome;
    Clock::time_point lastCall;    // of onCommit
    Clock::time_point started;
    UnitStatistics statistics;
    // A count: the type representatives of the layer's positions, for the
    // tally, and n!.
    const LayerPosition* typeRep;
    std::int64_t nFactorial;
};

std::int64_t nextUnitId = 1;
std::int64_t searchSerial = 0;
int greetedThreads = -1;
bool unitReport = false;

void callOnCommit(Coordinator& c, std::int64_t rejects, SearchPoint next, const DecidedBy& by) {
    c.lastCall = Clock::now();
    addDecided(c.outcome.decidedBy, by);
    if (c.request->onCommit != nullptr) c.request->onCommit(c.request->context, rejects, next, by);
}

// How a result's rejects were decided.
DecidedBy decidedByOf(const std::int64_t* result) {
    DecidedBy by{};
    for (int q = 0; q < kDecisionRules; ++q) by.count[q] = result[rBy + q];
    return by;
}

std::int64_t before(const Coordinator& c, SearchPoint p) { return candidatesBefore(*c.layer, p); }

// The time a unit should take now: a tenth of the search's time so far,
// between kFirstUnitSeconds and kUnitSeconds.
double unitSeconds(const Coordinator& c) {
    return std::clamp(0.1 * secondsSince(c.started), kFirstUnitSeconds, kUnitSeconds);
}

// Candidates for the next unit of a worker: unitSeconds at its measured rate.
// The first units of a worker are small, and a unit grows at most sixteenfold
// over the worker's last one, as the cost per candidate changes along the
// layer by orders of magnitude (the time budget catches the rest); near the
// end of the range the rest is shared out between the workers.
std::int64_t unitSize(const Coordinator& c, int worker) {
    constexpr std::int64_t kFirstUnit = std::int64_t{1} << 16;
    constexpr std::int64_t kSmallestUnit = 1024;
    const WorkerLoad& load = c.loads[static_cast<std::size_t>(worker)];
    std::int64_t size = kFirstUnit;
    if (load.rate > 0) size = std::min(static_cast<std::int64_t>(load.rate * unitSeconds(c)), 16 * load.lastSize);
    const std::int64_t rest = c.limit - before(c, c.cursor);
    if (rest > 0) size = std::min(size, rest / (2 * (ranks - 1)) + 1);
    return std::max(size, kSmallestUnit);
}

// The start of the pair (i, j) after the one p lies in, or p when it starts
// a pair. Units end at the start of a pair: the engine's workers remember,
// within a pair, the sublattices found at its earlier k and pass over the
// candidates inside them, which a unit starting in the middle of the pair
// would have to close again.
SearchPoint pairStartFrom(const EngineLayer& layer, SearchPoint p) {
    if (p.k == p.j + 1 || !isSearchPoint(layer, p)) return p;
    const SearchPoint nextPair{p.i, p.j + 1, p.j + 2};
    if (isSearchPoint(layer, nextPair)) return nextPair;
    const SearchPoint nextFirst{p.i + 1, p.i + 2, p.i + 3};
    if (isSearchPoint(layer, nextFirst)) return nextFirst;
    return searchEnd(layer);
}

// The worker with the fewest outstanding units, if it has fewer than two;
// 0 when every worker has two.
int freeWorker(const Coordinator& c) {
    int best = 0;
    for (int w = 1; w < ranks; ++w) {
        const int outstanding = c.loads[static_cast<std::size_t>(w)].outstanding;
        if (outstanding < 2 && (best == 0 || outstanding < c.loads[static_cast<std::size_t>(best)].outstanding)) best = w;
    }
    return best;
}

void sendUnit(Coordinator& c, Unit& unit, int worker) {
    const std::int32_t h = c.request->h;
    const std::int64_t message[uFields] = {unit.id,      searchSerial, h,           c.layer->L,
                                           c.layer->R,   layerCandidates(c.layer->L, c.layer->R),
                                           unit.from.i,  unit.from.j,  unit.from.k, unit.to.i, unit.to.j, unit.to.k,
                                           static_cast<std::int64_t>(2e6 * unitSeconds(c)),
                                           c.request->count != nullptr ? 1 : 0};
    MPI_Send(message, uFields, MPI_INT64_T, worker, kUnitTag, MPI_COMM_WORLD);
    WorkerLoad& load = c.loads[static_cast<std::size_t>(worker)];
    ++load.outstanding;
    load.lastSize = before(c, unit.to) - before(c, unit.from);
    unit.worker = worker;
    unit.answered = false;
}

// Hands out work until every worker has two units outstanding: first the
// ranges given back by workers that ran out of time, cut to the worker's
// size, then new ranges from the cursor, in candidate order.
void handOut(Coordinator& c) {
    for (std::size_t q = 0; q < c.units.size(); ++q) {
        if (c.units[q].worker != 0 || c.units[q].answered || before(c, c.units[q].from) >= c.limit) continue;
        const int w = freeWorker(c);
        if (w == 0) return;
        const SearchPoint cut = pairStartFrom(*c.layer, pointAfter(*c.layer, c.units[q].from, unitSize(c, w)));
        if (before(c, cut) < before(c, c.units[q].to)) {
            Unit rest{nextUnitId++, 0, cut, c.units[q].to, 0, 0, DecidedBy{}, false, {}, {}};
            c.units[q].to = cut;
            c.units.insert(c.units.begin() + static_cast<std::ptrdiff_t>(q) + 1, rest);
        }
        sendUnit(c, c.units[q], w);
    }
    for (;;) {
        if (before(c, c.cursor) >= c.limit) return;
        const int w = freeWorker(c);
        if (w == 0) return;
        SearchPoint to = pairStartFrom(*c.layer, pointAfter(*c.layer, c.cursor, unitSize(c, w)));
        if (before(c, to) > before(c, c.end)) to = c.end;
        c.units.push_back(Unit{nextUnitId++, 0, c.cursor, to, 0, 0, DecidedBy{}, false, {}, {}});
        sendUnit(c, c.units.back(), w);
        c.cursor = to;
    }
}

// No unit from candidate first on is wanted: none is handed out any more,
// and the workers stop those they have.
void cancelFrom(Coordinator& c, std::int64_t first) {
    if (first >= c.limit) return;
    c.limit = first;
    const std::int64_t cancel[2] = {searchSerial, first};
    for (int w = 1; w < ranks; ++w) MPI_Send(cancel, 2, MPI_INT64_T, w, kCancelTag, MPI_COMM_WORLD);
}

// Receives the orbits message that follows the result of a count's unit
// from worker into orbits.
void receiveOrbits(int worker, std::vector<CountedOrbit>& orbits) {
    MPI_Status status;
    MPI_Probe(worker, kOrbitsTag, MPI_COMM_WORLD, &status);
    int count = 0;
    MPI_Get_count(&status, MPI_INT64_T, &count);
    std::vector<std::int64_t> fields(static_cast<std::size_t>(count));
    MPI_Recv(fields.data(), count, MPI_INT64_T, worker, kOrbitsTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    if (count % 5 != 0) abortJob("internal error: a malformed orbits message");
    for (std::size_t q = 0; q < fields.size(); q += 5) {
        CountedOrbit orbit{};
        for (std::size_t m = 0; m < 4; ++m) orbit.position[m] = static_cast<LayerPosition>(fields[q + m]);
        orbit.stabiliser = static_cast<std::int32_t>(fields[q + 4]);
        if (orbit.stabiliser < 1 || orbit.stabiliser >= kStabiliserOrders) abortJob("internal error: a malformed orbit");
        orbits.push_back(orbit);
    }
}

// A count: adds the orbits of the unit, in candidate order, to the
// request's tally and hands each to its onOrbit, before the commit that
// covers them (the engine's order).
void commitOrbits(const Coordinator& c, const Unit& unit) {
    const SearchRequest& request = *c.request;
    if (request.count == nullptr) return;
    for (const CountedOrbit& orbit : unit.orbits) {
        addOrbit(*request.count, orbit, c.typeRep, c.nFactorial);
        if (request.onOrbit != nullptr) request.onOrbit(request.context, orbit);
    }
}

// Takes one result that has arrived, if any; false when none has.
bool takeResult(Coordinator& c) {
    int waiting = 0;
    MPI_Status status;
    MPI_Iprobe(MPI_ANY_SOURCE, kResultTag, MPI_COMM_WORLD, &waiting, &status);
    if (waiting == 0) return false;
    std::int64_t result[rFields];
    MPI_Recv(result, rFields, MPI_INT64_T, status.MPI_SOURCE, kResultTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    std::vector<CountedOrbit> orbits;
    if (c.request->count != nullptr) receiveOrbits(status.MPI_SOURCE, orbits);
    for (Unit& unit : c.units) {
        if (unit.id != result[rId] || unit.worker == 0 || unit.answered) continue;
        WorkerLoad& load = c.loads[static_cast<std::size_t>(unit.worker)];
        --load.outstanding;
        // The first wait of a worker in a search is the time between
        // searches, not a cost of the messages.
        if (load.started) c.statistics.waitSeconds += static_cast<double>(result[rWaitMicros]) * 1e-6;
        load.started = true;
        const auto verdict = static_cast<SearchVerdict>(result[rVerdict]);
        const double seconds = static_cast<double>(result[rMicros]) * 1e-6;
        const SearchPoint next = pointOf(result + rNextI);
        if (result[rMicros] > 0) {
            c.statistics.unitSeconds.push_back(seconds);
            c.statistics.busySeconds += seconds;
            const SearchPoint reached = verdict == SearchVerdict::none ? unit.to : next;
            const double rate = static_cast<double>(before(c, reached) - before(c, unit.from)) / seconds;
            if (verdict != SearchVerdict::found) load.rate = load.rate > 0 ? (load.rate + rate) / 2 : rate;
        }
        if (result[rOverTime] != 0) {
            // The rest goes back to be handed out again.
            ++c.statistics.overTime;
            unit.carriedRejects += result[rRejects];
            unit.carriedClosures += result[rClosures];
            addDecided(unit.carriedBy, decidedByOf(result));
            unit.orbits.insert(unit.orbits.end(), orbits.begin(), orbits.end());
            unit.from = next;
            unit.worker = 0;
            return true;
        }
        if (verdict == SearchVerdict::stopped) ++c.statistics.cancelled;
        std::copy(result, result + rFields, unit.result);
        unit.orbits.insert(unit.orbits.end(), orbits.begin(), orbits.end());
        unit.answered = true;
        // A set in one unit makes every later one useless at once; the
        // earlier ones go on, as they may hold an earlier set.
        if (verdict == SearchVerdict::found) cancelFrom(c, before(c, unit.to));
        return true;
    }
    abortJob("internal error: a result for no unit");
}

// Commits the answered units at the front, in candidate order, until the
// verdict is known.
void commitAnswered(Coordinator& c) {
    while (!c.decided && !c.units.empty()) {
        const Unit& unit = c.units.front();
        if (!unit.answered) {
            // A range that will not be handed out any more: a stop.
            if (unit.worker == 0 && before(c, unit.from) >= c.limit) {
                if (unit.carriedRejects > 0) {
                    commitOrbits(c, unit);
                    c.outcome.rejected += unit.carriedRejects;
                    c.outcome.next = unit.from;
                    callOnCommit(c, unit.carriedRejects, unit.from, unit.carriedBy);
                }
                c.outcome.verdict = SearchVerdict::stopped;
                c.decided = true;
            }
            return;
        }
        const auto verdict = static_cast<SearchVerdict>(unit.result[rVerdict]);
        const std::int64_t rejects = unit.carriedRejects + unit.result[rRejects];
        DecidedBy by = unit.carriedBy;
        addDecided(by, decidedByOf(unit.result));
        const SearchPoint next = pointOf(unit.result + rNextI);
        c.outcome.closures += unit.carriedClosures + unit.result[rClosures];
        commitOrbits(c, unit);
        if (verdict == SearchVerdict::found) {
            c.outcome.rejected += rejects;
            c.outcome.next = next;
            for (int q = 0; q < 4; ++q) c.outcome.position[q] = static_cast<std::int32_t>(unit.result[rP0 + q]);
            c.outcome.verdict = SearchVerdict::found;
            c.decided = true;
            callOnCommit(c, rejects, next, by);
        } else if (verdict == SearchVerdict::none) {
            c.outcome.rejected += rejects;
            c.outcome.next = unit.to;
            callOnCommit(c, rejects, unit.to, by);
        } else {
            // Stopped by a signal or a stop: what it decided in order still
            // counts.
            if (rejects > 0) {
                c.outcome.rejected += rejects;
                c.outcome.next = next;
                callOnCommit(c, rejects, next, by);
            }
            c.outcome.verdict = SearchVerdict::stopped;
            c.decided = true;
            cancelFrom(c, 0);
        }
        c.units.pop_front();
    }
}

double quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0;
    const auto at = static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(at, sorted.size() - 1)];
}

double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The summary of one search's units on standard error: how many, their
// times (quantiles and a histogram in powers of two), the share of the
// workers' time spent deciding units and waiting for the next one, and rank
// 0's processor time.
void printUnitReport(const Coordinator& c) {
    const UnitStatistics& s = c.statistics;
    std::vector<double> sorted = s.unitSeconds;
    std::sort(sorted.begin(), sorted.end());
    const double workerSeconds = s.wallSeconds * (ranks - 1);
    const double busy = workerSeconds > 0 ? 100.0 * s.busySeconds / workerSeconds : 0.0;
    const double waiting = workerSeconds > 0 ? 100.0 * s.waitSeconds / workerSeconds : 0.0;
    std::fprintf(stderr,
                 "quartex-batch: units of n=%d h=%d: %zu run (%lld out of time, %lld stopped or skipped) on %d "
                 "workers; seconds min %.3f, 10%% %.3f, median %.3f, 90%% %.3f, max %.3f; workers busy %.2f%% of "
                 "%.3f s, waiting for a unit %.3f%%; rank 0 processor time %.3f s\n",
                 c.request->lattice->n, c.request->h, sorted.size(), static_cast<long long>(s.overTime),
                 static_cast<long long>(s.cancelled), ranks - 1, quantile(sorted, 0), quantile(sorted, 0.1),
                 quantile(sorted, 0.5), quantile(sorted, 0.9), quantile(sorted, 1), busy, s.wallSeconds, waiting,
                 s.cpuSeconds);
    int bins[24] = {};
    for (const double t : sorted) {
        const int bin = t > 0 ? static_cast<int>(std::floor(std::log2(t))) + 16 : 0;
        bins[std::clamp(bin, 0, 23)] += 1;
    }
    for (int b = 0; b < 24; ++b) {
        if (bins[b] == 0) continue;
        std::fprintf(stderr, "quartex-batch:   units of %.4g to %.4g s: %d\n", std::ldexp(1.0, b - 16),
                     std::ldexp(1.0, b - 15), bins[b]);
    }
    std::fflush(stderr);
}

// True when one of the launchers that start MPI programs started this one:
// Open MPI's mpirun, a PMIx launcher (srun --mpi=pmix), a PMI one (MPICH's
// Hydra, srun --mpi=pmi2).
bool startedByLauncher() {
    for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMIX_RANK", "PMI_RANK", "PMI_SIZE"}) {
        if (std::getenv(name) != nullptr) return true;
    }
    return false;
}

}  // namespace

void initDistributed(int& argc, char**& argv) {
    // Started by hand, the program is one process and starts no MPI: no
    // start-up cost and no launcher needed.
    if (!startedByLauncher()) return;
    int provided = 0;
    // Only the main thread of each process calls MPI.
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
    mpiStarted = true;
    MPI_Comm_rank(MPI_COMM_WORLD, &ownRank);
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);
    if (ownRank > 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
}

void finishDistributed() {
    if (mpiStarted) MPI_Finalize();
    mpiStarted = false;
}

int processRank() { return ownRank; }

int processCount() { return ranks; }

std::string distributedDescription() {
    // "Open MPI v4.1.4, package: ..." becomes "Open MPI 4.1.4".
    char text[MPI_MAX_LIBRARY_VERSION_STRING];
    int length = 0;
    MPI_Get_library_version(text, &length);
    std::string name(text, static_cast<std::size_t>(length));
    name = name.substr(0, name.find_first_of(",\n"));
    const std::size_t v = name.find(" v");
    if (v != std::string::npos && v + 2 < name.size() && name[v + 2] >= '0' && name[v + 2] <= '9') name.erase(v + 1, 1);
    return "with MPI (" + name + ")";
}

int workerThreads(int ownThreads) {
    if (ranks == 1) return ownThreads;
    if (greetedThreads >= 0) return greetedThreads;
    greetedThreads = 0;
    for (int w = 1; w < ranks; ++w) {
        for (;;) {
            int waiting = 0;
            MPI_Iprobe(w, kGreetingTag, MPI_COMM_WORLD, &waiting, MPI_STATUS_IGNORE);
            if (waiting != 0) break;
            std::this_thread::sleep_for(kCoordinatorPause);
        }
        std::int64_t threads = 0;
        MPI_Recv(&threads, 1, MPI_INT64_T, w, kGreetingTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        greetedThreads += static_cast<int>(threads);
    }
    return greetedThreads;
}

SearchOutcome runDistributedSearch(const SearchRequest& request) {
    const EngineLayer& layer = *request.layer;
    Coordinator c{};
    c.request = &request;
    c.layer = &layer;
    c.end = request.end.i == 0 ? searchEnd(layer) : request.end;
    c.outcome = SearchOutcome{SearchVerdict::none, {0, 0, 0, 0}, 0, 0, request.start, DecidedBy{}};
    if (!isSearchPoint(layer, request.start) || !isSearchPoint(layer, c.end) ||
        candidatesBefore(layer, c.end) < candidatesBefore(layer, request.start)) {
        c.outcome.verdict = SearchVerdict::badStart;
        return c.outcome;
    }
    // A count tallies the orbits here, by the types of their members.
    LayerView ownView;
    if (request.count != nullptr) {
        c.typeRep = viewForSearch(request.prepared, *request.lattice, request.h, layer, ownView).typeRep.data();
        c.nFactorial = factorial(request.lattice->n);
    }
    const Clock::time_point start = Clock::now();
    c.started = start;
    const double cpuStart = processorSeconds();
    ++searchSerial;
    if (c.outcome.next.i == 0) c.outcome.next = SearchPoint{1, 2, 3};
    c.cursor = c.outcome.next;
    c.limit = candidatesBefore(layer, c.end);
    c.loads.assign(static_cast<std::size_t>(ranks), WorkerLoad{0, 0.0, 0, false});
    c.lastCall = Clock::now();
    // The candidates before the start count as decided and rejected.
    c.outcome.rejected = candidatesBefore(layer, c.outcome.next);
    const DecidedBy earlier = decidedBefore(request.before, c.outcome.rejected);
    if (c.outcome.rejected > 0) callOnCommit(c, c.outcome.rejected, c.outcome.next, earlier);

    for (;;) {
        handOut(c);
        commitAnswered(c);
        if (c.decided) {
            // Every unit still out is cancelled; its answer is awaited, so
            // that none arrives in a later search.
            bool out = false;
            for (const Unit& unit : c.units) out = out || (unit.worker != 0 && !unit.answered);
            if (!out) break;
        } else if (c.units.empty()) {
            // Every range handed out is committed: the whole range is done,
            // or a stop kept the rest from being handed out.
            c.outcome.verdict = before(c, c.cursor) >= before(c, c.end) ? SearchVerdict::none : SearchVerdict::stopped;
            break;
        }
        if (!c.stopping && request.stop != nullptr && request.stop->load()) {
            c.stopping = true;
            cancelFrom(c, 0);
        }
        if (takeResult(c)) continue;
        if (Clock::now() - c.lastCall >= std::chrono::milliseconds(100)) callOnCommit(c, 0, c.outcome.next, DecidedBy{});
        std::this_thread::sleep_for(kCoordinatorPause);
    }
    c.statistics.wallSeconds = secondsSince(start);
    c.statistics.cpuSeconds = processorSeconds() - cpuStart;
    if (unitReport) printUnitReport(c);
    return c.outcome;
}

void reportUnitTimes(bool on) { unitReport = on; }

void releaseWorkers() {
    if (ranks == 1 || ownRank != 0) return;
    workerThreads(0);  // every greeting is taken before the workers go
    for (int w = 1; w < ranks; ++w) MPI_Send(nullptr, 0, MPI_INT64_T, w, kReleaseTag, MPI_COMM_WORLD);
}

int serveSearchUnits(const BatchList& list, int threads) {
    const std::int64_t greeting = threads;
    MPI_Send(&greeting, 1, MPI_INT64_T, 0, kGreetingTag, MPI_COMM_WORLD);
    WorkerState s;
    s.list = &list;
    s.layerHeight = 0;
    s.serial = 0;
    s.first = 0;
    s.decided = 0;
    s.overTime = false;
    s.stop.store(false);
    Clock::time_point idleSince = Clock::now();
    for (;;) {
        int waiting = 0;
        MPI_Status status;
        // Any tag, so that messages are taken in the order rank 0 sent them.
        MPI_Iprobe(0, MPI_ANY_TAG, MPI_COMM_WORLD, &waiting, &status);
        if (waiting == 0) {
            std::this_thread::sleep_for(kWorkerPause);
            continue;
        }
        if (status.MPI_TAG == kReleaseTag) {
            MPI_Recv(nullptr, 0, MPI_INT64_T, 0, kReleaseTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
            break;
        }
        if (status.MPI_TAG == kCancelTag) {
            takeCancels(s);
            continue;
        }
        std::int64_t unit[uFields];
        MPI_Recv(unit, uFields, MPI_INT64_T, 0, kUnitTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        const double waited = secondsSince(idleSince);
        std::int64_t result[rFields];
        decideUnit(s, unit, threads, result);
        result[rWaitMicros] = static_cast<std::int64_t>(waited * 1e6);
        MPI_Send(result, rFields, MPI_INT64_T, 0, kResultTag, MPI_COMM_WORLD);
        if (unit[uCounting] != 0) {
            std::vector<std::int64_t> fields;
            fields.reserve(5 * s.orbits.size());
            for (const CountedOrbit& orbit : s.orbits) {
                for (const LayerPosition q : orbit.position) fields.push_back(q);
                fields.push_back(orbit.stabiliser);
            }
            MPI_Send(fields.data(), static_cast<int>(fields.size()), MPI_INT64_T, 0, kOrbitsTag, MPI_COMM_WORLD);
        }
        idleSince = Clock::now();
    }
    return stopRequested.load() ? interruptedStatus() : kAnsweredStatus;
}

std::string messagePrefix() {
    return ownRank > 0 ? "quartex-batch (rank " + std::to_string(ownRank) + "): " : "quartex-batch: ";
}

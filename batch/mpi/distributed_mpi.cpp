// The build with MPI: rank 0 coordinates, the other ranks decide units.
// Rank 0 runs the scheduler of unit_scheduler.h (which units, their sizes,
// the commits in order, the cancels) with MPI as its transport; this file
// is the transport and the workers' side.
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
// later search.
//
// A stop (SIGINT or SIGTERM) must give rank 0's record at any moment, and
// soon: mpirun passes a signal on to every rank as SIGTERM a second after
// it gets it, and kills the ranks with SIGKILL a second after that. So the
// handlers come before MPI_Init; a worker greets as its command starts,
// before it builds its list, so that rank 0 never waits for a worker's
// preparation to learn the threads of its record; a worker answers every
// unit that comes after a signal as stopped at its start, without
// ordering its layer; and rank 0, once it sees the stop, waits a quarter
// of a second at most for the answers of the units out (their progress
// goes into the record when they come in time) and then gives up the
// workers that still hold units, whose answers it takes after the record.
// Whatever path a command ends by, rank 0 releases the workers that
// greeted it, and a worker that has not been released answers units as
// stopped until it is, so that no rank waits for a message that never
// comes.
//
// A worker stops a unit that runs past its time budget (at its next commit)
// and reports how far it came; the scheduler hands out the rest again.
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
#include "decision.h"
#include "interrupt.h"
#include "engine_lattice.h"
#include "layer_view.h"
#include "memory_list.h"
#include "status.h"
#include "unit_scheduler.h"

namespace {

using Clock = std::chrono::steady_clock;

bool mpiStarted = false;
int ownRank = 0;
int ranks = 1;
// A search or count that the workers serve has begun (joinWorkers): a
// worker has greeted rank 0, and rank 0 releases the workers before MPI ends.
bool joined = false;
// Rank 0: the release is sent. A worker: it has come.
bool released = false;
// Rank 0: for each worker, the messages it still owes for the units sent to
// it (the result, and the orbits of a count's unit).
std::vector<int> owedMessages;

constexpr int kUnitTag = 1;
constexpr int kCancelTag = 2;
constexpr int kReleaseTag = 3;
constexpr int kResultTag = 4;
constexpr int kGreetingTag = 5;
constexpr int kOrbitsTag = 6;

// The messages are arrays of 64-bit integers. A count of candidates
// (wide_count.h: past 64 bits at n = 13) takes two fields, its low 64 bits
// and then its high 64 bits (splitCount, joinCount).
void putCount(std::int64_t* fields, WideCount value) { splitCount(value, fields); }
WideCount countAt(const std::int64_t* fields) { return joinCount(fields); }

// The fields of a unit message. The layer's size, representatives and
// candidates (two fields) let a worker check that it built the same layer.
enum UnitField {
    uId, uSerial, uHeight, uCount, uRepresentatives, uCandidates, uCandidatesHigh, uFromI, uFromJ, uFromK, uToI, uToJ,
    uToK, uBudgetMicros, uCounting, uFields
};

// The fields of a result message: the engine's outcome for the unit, its
// rejects counted from the unit's start, whether the time budget ended it,
// the microseconds the engine ran, the microseconds the worker waited for
// the unit after its last result, and the rejects split by rule (decided_by.h).
// The counts (rejects, closures, each rule's) take two fields each.
enum ResultField {
    rId, rVerdict, rRejects, rRejectsHigh, rP0, rP1, rP2, rP3, rClosures, rClosuresHigh, rNextI, rNextJ, rNextK,
    rOverTime, rMicros, rWaitMicros, rBy, rFields = rBy + 2 * kDecisionRules
};

// A cancel message: the search's serial and the first candidate not wanted
// (two fields).
enum CancelField { cSerial, cFirst, cFirstHigh, cFields };

// Rank 0 looks for results every 0.5 ms and a worker without a unit every
// 0.2 ms. A worker usually has its next unit waiting when it answers, but
// early in a search units last a few milliseconds and the queue runs dry:
// with 5 ms and 1 ms the workers of the search of n = 9, h = 3 waited for
// units 10 to 17 % of the time, with these 2 to 4 %. Rank 0 still uses
// about a hundredth of a core.
constexpr auto kCoordinatorPause = std::chrono::microseconds(500);
constexpr auto kWorkerPause = std::chrono::microseconds(200);

// How long rank 0 waits for the answers of the units out after it has seen
// a stop. A worker that searches sees the signal at its next commit, within
// about a tenth of a second; the rest of mpirun's second between its
// SIGTERM and its SIGKILL is left for the record and the checkpoint. The
// answers only add progress to an INTERRUPTED record, which is exact
// without them.
constexpr auto kStopGrace = std::chrono::milliseconds(250);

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
    std::int64_t serial;
    WideCount first;
};

// A worker's state while it serves: the cancels received, and the unit
// that runs with its stop flag.
struct WorkerState {
    const BatchList* list;      // built like rank 0's
    EngineLayer layer;          // of the height of the last unit
    std::int32_t layerHeight;   // 0 before the first unit
    PreparedView prepared;      // the engine's view of that layer, kept from unit to unit
    KeptWorkers keptWorkers;    // the engine's workers, with their caches, kept from unit to unit
    std::vector<Cancel> cancels;
    std::int64_t serial;        // of the running unit
    WideCount first;            // candidatesBefore its start
    WideCount decided;          // the rejects reported so far, those before the start included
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

bool isCancelled(const WorkerState& s, std::int64_t serial, WideCount first) {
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
        std::int64_t cancel[cFields];
        MPI_Recv(cancel, cFields, MPI_INT64_T, 0, kCancelTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        s.cancels.push_back(Cancel{cancel[cSerial], countAt(cancel + cFirst)});
    }
}

// The engine's callback in a worker. Past the time budget the unit ends
// right after a commit that took it beyond its start: the rest goes back
// with progress made and little work lost, and a unit whose first task alone
// outlasts the budget still goes on (stopping it there would make no
// progress at all). At most every 20 ms it looks for a cancel of the unit
// and for a signal, and stops the engine on either.
void onUnitCommit(void* context, WideCount rejects, SearchPoint, const DecidedBy&) {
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

// Writes into result the answer to unit u that it stopped at its start
// with nothing decided.
void answerAtStart(const std::int64_t* u, std::int64_t* result) {
    std::fill(result, result + rFields, 0);
    result[rId] = u[uId];
    result[rVerdict] = static_cast<std::int64_t>(SearchVerdict::stopped);
    result[rNextI] = u[uFromI];
    result[rNextJ] = u[uFromJ];
    result[rNextK] = u[uFromK];
}

// Decides the unit u on threads threads into result. A unit cancelled
// before it starts, or one that comes after a signal, is not run and is
// answered as stopped at its start; after a signal its layer is not even
// ordered (seconds at n = 12), so that rank 0 has the answer at once.
void decideUnit(WorkerState& s, const std::int64_t* u, int threads, std::int64_t* result) {
    answerAtStart(u, result);
    if (stopRequested.load()) {
        s.orbits.clear();
        return;
    }
    const auto h = static_cast<std::int32_t>(u[uHeight]);
    if (h < 1 || h > s.list->n - 2) abortJob("internal error: a unit names a height this list lacks");
    if (s.layerHeight != h) {
        orderLayer(s.list->lattice, h, s.layer);
        s.layerHeight = h;
    }
    const EngineLayer& layer = s.layer;
    if (layer.L != u[uCount] || layer.R != u[uRepresentatives] || layerCandidates(layer.L, layer.R) != countAt(u + uCandidates)) {
        abortJob("internal error: this process built another layer than rank 0 (another program version?)");
    }
    const SearchPoint from = pointOf(u + uFromI);
    const SearchPoint to = pointOf(u + uToI);
    if (!isSearchPoint(layer, from) || !isSearchPoint(layer, to)) abortJob("internal error: a unit outside the layer");
    s.serial = u[uSerial];
    s.first = candidatesBefore(layer, from);
    s.orbits.clear();
    takeCancels(s);
    if (stopRequested.load() || isCancelled(s, s.serial, s.first)) return;
    // The view of the layer (seconds at n = 12) is prepared on the first
    // unit of a height; a signal meanwhile ends it, and the unit is answered
    // as stopped at its start, so that rank 0 can write its record.
    LayerView ownView;
    viewForSearch(&s.prepared, s.list->lattice, h, layer, ownView, &stopRequested, threads);
    if (stopRequested.load()) return;

    s.stop.store(false);
    s.overTime = false;
    s.decided = 0;
    s.budget = std::chrono::microseconds(u[uBudgetMicros]);
    s.started = Clock::now();
    s.lastPoll = s.started;
    SearchRequest request{h, threads, &s.stop, onUnitCommit, &s, from, &s.list->lattice, &layer};
    request.end = to;
    request.prepared = &s.prepared;
    request.keptWorkers = &s.keptWorkers;
    if (u[uCounting] != 0) {
        s.tally = CountTally{};
        request.count = &s.tally;
        request.onOrbit = onUnitOrbit;
    }
    const SearchOutcome outcome = runSearchEngine(request);
    result[rMicros] = static_cast<std::int64_t>(secondsSince(s.started) * 1e6);
    if (outcome.verdict == SearchVerdict::badStart) abortJob("internal error: the engine refused a unit");
    result[rVerdict] = static_cast<std::int64_t>(outcome.verdict);
    putCount(result + rRejects, outcome.rejected - s.first);
    for (int q = 0; q < 4; ++q) result[rP0 + q] = outcome.position[q];
    putCount(result + rClosures, outcome.closures);
    // The engine counts the candidates before the unit's start as decided
    // by an earlier run; they are not the unit's.
    DecidedBy by = outcome.decidedBy;
    by.count[ruleEarlierRun] -= s.first;
    for (int q = 0; q < kDecisionRules; ++q) putCount(result + rBy + 2 * q, by.count[q]);
    result[rNextI] = outcome.next.i;
    result[rNextJ] = outcome.next.j;
    result[rNextK] = outcome.next.k;
    result[rOverTime] = outcome.verdict == SearchVerdict::stopped && s.overTime && !stopRequested.load() &&
                        !isCancelled(s, s.serial, s.first);
}

// Sends rank 0 the answer to unit u: result, and for a unit of a count the
// orbits it counted.
void sendAnswer(const std::int64_t* u, const std::int64_t* result, const std::vector<CountedOrbit>& orbits) {
    MPI_Send(result, rFields, MPI_INT64_T, 0, kResultTag, MPI_COMM_WORLD);
    if (u[uCounting] == 0) return;
    std::vector<std::int64_t> fields;
    fields.reserve(5 * orbits.size());
    for (const CountedOrbit& orbit : orbits) {
        for (const LayerPosition q : orbit.position) fields.push_back(q);
        fields.push_back(orbit.stabiliser);
    }
    MPI_Send(fields.data(), static_cast<int>(fields.size()), MPI_INT64_T, 0, kOrbitsTag, MPI_COMM_WORLD);
}

// A worker: takes rank 0's messages, in the order sent, until the release.
// With s, each unit is decided (decideUnit) on threads threads; without, as
// when the worker's command ended before it served (its list was not
// built), each is answered as stopped at its start.
void serveUntilReleased(WorkerState* s, int threads) {
    WorkerState none{};
    std::vector<CountedOrbit> noOrbits;
    Clock::time_point idleSince = Clock::now();
    while (!released) {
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
            released = true;
            break;
        }
        if (status.MPI_TAG == kCancelTag) {
            takeCancels(s != nullptr ? *s : none);
            continue;
        }
        std::int64_t unit[uFields];
        MPI_Recv(unit, uFields, MPI_INT64_T, 0, kUnitTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        const double waited = secondsSince(idleSince);
        std::int64_t result[rFields];
        if (s != nullptr) {
            decideUnit(*s, unit, threads, result);
        } else {
            answerAtStart(unit, result);
        }
        result[rWaitMicros] = static_cast<std::int64_t>(waited * 1e6);
        sendAnswer(unit, result, s != nullptr ? s->orbits : noOrbits);
        idleSince = Clock::now();
    }
}

// ---------------------------------------------------------------- rank 0

// The transport of the scheduler (unit_scheduler.h) over MPI: units and
// cancels go out as messages, results (and a count's orbits) come back.
struct MpiLink {
    const SearchRequest* request;
    std::int64_t serial;  // of the search: a cancel never touches a unit of a later search
    bool counting;
    std::vector<int> unitsOut;     // by worker: units of this search sent and not answered
    std::vector<bool> givenUp;     // by worker: reported lost after a stop
    bool stopSeen;
    Clock::time_point stopSeenAt;
};

std::int64_t nextUnitId = 1;
std::int64_t searchSerial = 0;
int greetedThreads = -1;
bool unitReport = false;

void sendUnitMessage(void* context, int worker, const UnitOrder& order) {
    MpiLink& link = *static_cast<MpiLink*>(context);
    const EngineLayer& layer = *link.request->layer;
    std::int64_t message[uFields] = {order.id,     link.serial,  link.request->h, layer.L,
                                     layer.R,      0,            0,               order.from.i,
                                     order.from.j, order.from.k, order.to.i,      order.to.j,
                                     order.to.k,   static_cast<std::int64_t>(1e6 * order.budgetSeconds),
                                     link.counting ? 1 : 0};
    putCount(message + uCandidates, layerCandidates(layer.L, layer.R));
    MPI_Send(message, uFields, MPI_INT64_T, worker, kUnitTag, MPI_COMM_WORLD);
    link.unitsOut[static_cast<std::size_t>(worker)] += 1;
    owedMessages[static_cast<std::size_t>(worker)] += link.counting ? 2 : 1;
}

void sendCancels(void* context, WideCount first) {
    const MpiLink& link = *static_cast<MpiLink*>(context);
    std::int64_t cancel[cFields] = {link.serial, 0, 0};
    putCount(cancel + cFirst, first);
    for (int w = 1; w < ranks; ++w) MPI_Send(cancel, cFields, MPI_INT64_T, w, kCancelTag, MPI_COMM_WORLD);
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
    owedMessages[static_cast<std::size_t>(worker)] -= 1;
    if (count % 5 != 0) abortJob("internal error: a malformed orbits message");
    for (std::size_t q = 0; q < fields.size(); q += 5) {
        CountedOrbit orbit{};
        for (std::size_t m = 0; m < 4; ++m) orbit.position[m] = static_cast<LayerPosition>(fields[q + m]);
        orbit.stabiliser = static_cast<std::int32_t>(fields[q + 4]);
        if (orbit.stabiliser < 1 || orbit.stabiliser >= kStabiliserOrders) abortJob("internal error: a malformed orbit");
        orbits.push_back(orbit);
    }
}

// A worker that has not answered its units a quarter of a second
// (kStopGrace) after rank 0 saw the stop, or 0.
int overdueWorker(MpiLink& link) {
    const Clock::time_point now = Clock::now();
    if (!link.stopSeen) {
        link.stopSeen = true;
        link.stopSeenAt = now;
    }
    if (now - link.stopSeenAt < kStopGrace) return 0;
    for (int w = 1; w < ranks; ++w) {
        if (link.unitsOut[static_cast<std::size_t>(w)] > 0 && !link.givenUp[static_cast<std::size_t>(w)]) return w;
    }
    return 0;
}

// A result that has arrived, if any. A worker that dies ends the whole job
// (MPI's errors are fatal); the only worker reported lost is one that has
// not answered in time after a stop (overdueWorker): the scheduler then
// ends with what was committed, and the worker's answers are taken when the
// workers are released.
TransportEvent pollResults(void* context, int& worker, UnitAnswer& answer) {
    MpiLink& link = *static_cast<MpiLink*>(context);
    int waiting = 0;
    MPI_Status status;
    MPI_Iprobe(MPI_ANY_SOURCE, kResultTag, MPI_COMM_WORLD, &waiting, &status);
    if (waiting == 0) {
        if (link.request->stop == nullptr || !link.request->stop->load()) return TransportEvent::none;
        worker = overdueWorker(link);
        if (worker == 0) return TransportEvent::none;
        link.givenUp[static_cast<std::size_t>(worker)] = true;
        return TransportEvent::lost;
    }
    std::int64_t result[rFields];
    MPI_Recv(result, rFields, MPI_INT64_T, status.MPI_SOURCE, kResultTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
    worker = status.MPI_SOURCE;
    link.unitsOut[static_cast<std::size_t>(worker)] -= 1;
    owedMessages[static_cast<std::size_t>(worker)] -= 1;
    answer.id = result[rId];
    answer.verdict = static_cast<SearchVerdict>(result[rVerdict]);
    answer.rejects = countAt(result + rRejects);
    for (int q = 0; q < 4; ++q) answer.position[q] = static_cast<std::int32_t>(result[rP0 + q]);
    answer.closures = countAt(result + rClosures);
    answer.next = pointOf(result + rNextI);
    answer.overTime = result[rOverTime] != 0;
    answer.seconds = static_cast<double>(result[rMicros]) * 1e-6;
    answer.waitSeconds = static_cast<double>(result[rWaitMicros]) * 1e-6;
    for (int q = 0; q < kDecisionRules; ++q) answer.by.count[q] = countAt(result + rBy + 2 * q);
    answer.orbits.clear();
    if (link.counting) receiveOrbits(worker, answer.orbits);
    return TransportEvent::answer;
}

void pauseCoordinator(void*) { std::this_thread::sleep_for(kCoordinatorPause); }

// Rank 0, after the release: takes the answers that workers given up after
// a stop still owe, and drops them. A worker waits in MPI_Send until a long
// orbits message is received, so without this it would never reach
// MPI_Finalize, and neither would rank 0, whose MPI_Finalize waits for every
// rank.
void takeOwedAnswers() {
    for (int w = 1; w < ranks; ++w) {
        while (owedMessages[static_cast<std::size_t>(w)] > 0) {
            int waiting = 0;
            MPI_Status status;
            MPI_Iprobe(w, MPI_ANY_TAG, MPI_COMM_WORLD, &waiting, &status);
            if (waiting == 0) {
                std::this_thread::sleep_for(kCoordinatorPause);
                continue;
            }
            int count = 0;
            MPI_Get_count(&status, MPI_INT64_T, &count);
            std::vector<std::int64_t> dropped(static_cast<std::size_t>(std::max(count, 1)));
            MPI_Recv(dropped.data(), count, MPI_INT64_T, w, status.MPI_TAG, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
            owedMessages[static_cast<std::size_t>(w)] -= 1;
        }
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
void printUnitReport(const SearchRequest& request, const UnitStatistics& s, double cpuSeconds) {
    std::vector<double> sorted = s.unitSeconds;
    std::sort(sorted.begin(), sorted.end());
    const double workerSeconds = s.wallSeconds * (ranks - 1);
    const double busy = workerSeconds > 0 ? 100.0 * s.busySeconds / workerSeconds : 0.0;
    const double waiting = workerSeconds > 0 ? 100.0 * s.waitSeconds / workerSeconds : 0.0;
    std::fprintf(stderr,
                 "quartex-batch: units of n=%d h=%d: %zu run (%lld out of time, %lld stopped or skipped) on %d "
                 "workers; seconds min %.3f, 10%% %.3f, median %.3f, 90%% %.3f, max %.3f; workers busy %.2f%% of "
                 "%.3f s, waiting for a unit %.3f%%; rank 0 processor time %.3f s\n",
                 request.lattice->n, request.h, sorted.size(), static_cast<long long>(s.overTime),
                 static_cast<long long>(s.cancelled), ranks - 1, quantile(sorted, 0), quantile(sorted, 0.1),
                 quantile(sorted, 0.5), quantile(sorted, 0.9), quantile(sorted, 1), busy, s.wallSeconds, waiting,
                 cpuSeconds);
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
    // Before MPI_Init, which waits for every rank of the job: a signal that
    // reaches this rank meanwhile raises the stop flag, and the run stops
    // in order as soon as it looks at it, instead of ending by the signal
    // without a record. (Open MPI leaves these handlers as they are.)
    installInterruptHandlers();
    int provided = 0;
    // Only the main thread of each process calls MPI.
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
    mpiStarted = true;
    MPI_Comm_rank(MPI_COMM_WORLD, &ownRank);
    MPI_Comm_size(MPI_COMM_WORLD, &ranks);
    owedMessages.assign(static_cast<std::size_t>(ranks), 0);
    if (ownRank > 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
}

void finishDistributed() {
    if (!mpiStarted) return;
    // Whatever path the command ended by: rank 0 releases the workers that
    // greeted it, and a worker that was not released (its command ended
    // before it served, or without serving) answers rank 0's units until it
    // is, so that neither waits in MPI_Finalize for the other.
    if (joined && ownRank == 0) releaseWorkers();
    if (joined && ownRank > 0) serveUntilReleased(nullptr, 0);
    MPI_Finalize();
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
    const double cpuStart = processorSeconds();
    MpiLink link{&request, ++searchSerial, request.count != nullptr, std::vector<int>(static_cast<std::size_t>(ranks), 0),
                 std::vector<bool>(static_cast<std::size_t>(ranks), false), false, Clock::time_point{}};
    UnitTransport transport{&link, ranks - 1, sendUnitMessage, sendCancels, pollResults, pauseCoordinator};
    UnitStatistics statistics{};
    const SearchOutcome outcome = scheduleUnits(request, transport, nextUnitId, statistics);
    if (unitReport && outcome.verdict != SearchVerdict::badStart) {
        printUnitReport(request, statistics, processorSeconds() - cpuStart);
    }
    return outcome;
}

void reportUnitTimes(bool on) { unitReport = on; }

void joinWorkers(int threads) {
    if (ranks == 1 || joined) return;
    joined = true;
    if (ownRank == 0) return;
    const std::int64_t greeting = threads;
    MPI_Send(&greeting, 1, MPI_INT64_T, 0, kGreetingTag, MPI_COMM_WORLD);
}

void releaseWorkers() {
    if (ranks == 1 || ownRank != 0 || !joined || released) return;
    released = true;
    workerThreads(0);  // every greeting is taken before the workers go
    for (int w = 1; w < ranks; ++w) MPI_Send(nullptr, 0, MPI_INT64_T, w, kReleaseTag, MPI_COMM_WORLD);
    takeOwedAnswers();
}

int serveSearchUnits(const BatchList& list, int threads) {
    if (!joined) joinWorkers(threads);
    WorkerState s;
    s.list = &list;
    s.layerHeight = 0;
    s.serial = 0;
    s.first = 0;
    s.decided = 0;
    s.overTime = false;
    s.stop.store(false);
    serveUntilReleased(&s, threads);
    return stopRequested.load() ? interruptedStatus() : kAnsweredStatus;
}

std::string messagePrefix() {
    return ownRank > 0 ? "quartex-batch (rank " + std::to_string(ownRank) + "): " : "quartex-batch: ";
}

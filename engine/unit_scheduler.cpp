#include "unit_scheduler.h"

#include <algorithm>
#include <chrono>
#include <deque>

#include "capacity.h"
#include "engine_lattice.h"
#include "layer_view.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A range of the search, in the list of ranges not yet committed.
struct Unit {
    std::int64_t id;
    int worker;                        // holding it; 0: waiting to be handed out
    int lastWorker;                    // the worker that ran its part before from (over time), or 0
    SearchPoint from, to;
    WideCount carriedRejects;          // decided in order before from by parts that ran out of time
    WideCount carriedClosures;
    DecidedBy carriedBy;               // how the carried rejects were decided
    bool answered;
    UnitAnswer answer;
    std::vector<CountedOrbit> orbits;  // counting: those of the carried rejects, then the answer's
};

// What the scheduler knows of one worker.
struct WorkerLoad {
    int outstanding;        // units handed to it and not answered
    double rate;            // candidates per second in its recent units; 0 while unknown
    WideCount lastSize;     // candidates of the last unit handed to it
    bool started;           // has had a unit in this search
    bool lost;
};

// The state of one scheduled search.
struct Scheduler {
    const SearchRequest* request;
    const EngineLayer* layer;
    UnitTransport* transport;
    std::int64_t* nextId;
    SearchPoint cursor;            // the first point of the range not in units
    SearchPoint end;
    WideCount limit;               // no unit from this candidate on is wanted
    std::deque<Unit> units;        // the ranges from the last commit to the cursor, in candidate order
    std::vector<WorkerLoad> loads; // by worker; entry 0 unused
    int workersLeft;
    bool stopping;
    bool decided;                  // the outcome's verdict is known
    SearchOutcome outcome;
    Clock::time_point lastCall;    // of onCommit
    Clock::time_point started;
    UnitStatistics* statistics;
    const LayerPosition* typeRep;  // counting: the type representatives, for the tally
    std::int64_t nFactorial;
};

void callOnCommit(Scheduler& c, WideCount rejects, SearchPoint next, const DecidedBy& by) {
    c.lastCall = Clock::now();
    addDecided(c.outcome.decidedBy, by);
    if (c.request->onCommit != nullptr) c.request->onCommit(c.request->context, rejects, next, by);
}

WideCount before(const Scheduler& c, SearchPoint p) { return candidatesBefore(*c.layer, p); }

// The time a unit should take now: a tenth of the search's time so far,
// between the transport's firstUnitSeconds and unitSeconds.
double unitSeconds(const Scheduler& c) {
    return std::clamp(0.1 * secondsSince(c.started), c.transport->firstUnitSeconds, c.transport->unitSeconds);
}

// Candidates for the next unit of a worker: unitSeconds at its measured rate.
// The first units of a worker are small, and a unit grows at most sixteenfold
// over the worker's last one, as the cost per candidate changes along the
// layer by orders of magnitude (the time budget catches the rest); near the
// end of the range the rest is shared out between the workers.
WideCount unitSize(const Scheduler& c, int worker) {
    constexpr WideCount kFirstUnit = WideCount{1} << 16;
    constexpr WideCount kSmallestUnit = 1024;
    // A rate times a second stays far below 1e30, inside 128 bits.
    constexpr double kLargestUnit = 1.0e30;
    const WorkerLoad& load = c.loads[static_cast<std::size_t>(worker)];
    WideCount size = kFirstUnit;
    if (load.rate > 0) {
        size = std::min(static_cast<WideCount>(std::min(load.rate * unitSeconds(c), kLargestUnit)), 16 * load.lastSize);
    }
    const WideCount rest = c.limit - before(c, c.cursor);
    if (rest > 0) size = std::min(size, rest / (2 * c.workersLeft) + 1);
    return std::max(size, kSmallestUnit);
}

// Where a unit that should end at p ends: with a transport that cuts at
// pairs, the start of the pair (i, j) after the one p lies in (p when it
// starts a pair), else p.
SearchPoint unitEnd(const Scheduler& c, SearchPoint p) {
    const EngineLayer& layer = *c.layer;
    if (!c.transport->cutAtPairs || p.k == p.j + 1 || !isSearchPoint(layer, p)) return p;
    const SearchPoint nextPair{p.i, p.j + 1, p.j + 2};
    if (isSearchPoint(layer, nextPair)) return nextPair;
    const SearchPoint nextFirst{p.i + 1, p.i + 2, p.i + 3};
    if (isSearchPoint(layer, nextFirst)) return nextFirst;
    return searchEnd(layer);
}

// A worker for the next unit: the one with the fewest outstanding units if
// it has fewer than the transport's unitsAhead, preferred among those with
// that few; 0 when every worker has that many (or is lost). The rest of a
// unit that ran out of time comes before every unit handed out after it:
// given back to its busy worker it would wait behind that worker's next
// unit while another worker idles (at n = 9, h = 5 the search's last
// tenth of a second went so).
int freeWorker(const Scheduler& c, int preferred) {
    const auto hasRoom = [&](int w) {
        const WorkerLoad& load = c.loads[static_cast<std::size_t>(w)];
        return !load.lost && load.outstanding < c.transport->unitsAhead;
    };
    int best = 0;
    for (int w = 1; w <= c.transport->workers; ++w) {
        if (hasRoom(w) && (best == 0 || c.loads[static_cast<std::size_t>(w)].outstanding <
                                            c.loads[static_cast<std::size_t>(best)].outstanding)) {
            best = w;
        }
    }
    if (preferred != 0 && best != 0 && hasRoom(preferred) &&
        c.loads[static_cast<std::size_t>(preferred)].outstanding == c.loads[static_cast<std::size_t>(best)].outstanding) {
        return preferred;
    }
    return best;
}

void sendUnit(Scheduler& c, Unit& unit, int worker) {
    const UnitOrder order{unit.id, unit.from, unit.to, 2 * unitSeconds(c)};
    c.transport->send(c.transport->context, worker, order);
    WorkerLoad& load = c.loads[static_cast<std::size_t>(worker)];
    ++load.outstanding;
    load.lastSize = before(c, unit.to) - before(c, unit.from);
    unit.worker = worker;
    unit.answered = false;
}

Unit newUnit(Scheduler& c, SearchPoint from, SearchPoint to) {
    Unit unit{};
    unit.id = (*c.nextId)++;
    unit.from = from;
    unit.to = to;
    return unit;
}

// Hands out work until every worker has unitsAhead units outstanding: first the
// ranges given back, cut to the worker's size, then new ranges from the
// cursor, in candidate order.
void handOut(Scheduler& c) {
    for (std::size_t q = 0; q < c.units.size(); ++q) {
        if (c.units[q].worker != 0 || c.units[q].answered || before(c, c.units[q].from) >= c.limit) continue;
        const int w = freeWorker(c, c.units[q].lastWorker);
        if (w == 0) return;
        const SearchPoint cut = unitEnd(c, pointAfter(*c.layer, c.units[q].from, unitSize(c, w)));
        if (before(c, cut) < before(c, c.units[q].to)) {
            const Unit rest = newUnit(c, cut, c.units[q].to);
            c.units[q].to = cut;
            c.units.insert(c.units.begin() + static_cast<std::ptrdiff_t>(q) + 1, rest);
        }
        sendUnit(c, c.units[q], w);
    }
    for (;;) {
        if (before(c, c.cursor) >= c.limit) return;
        const int w = freeWorker(c, 0);
        if (w == 0) return;
        SearchPoint to = unitEnd(c, pointAfter(*c.layer, c.cursor, unitSize(c, w)));
        if (before(c, to) > before(c, c.end)) to = c.end;
        c.units.push_back(newUnit(c, c.cursor, to));
        sendUnit(c, c.units.back(), w);
        c.cursor = to;
    }
}

// No unit from candidate first on is wanted: none is handed out any more,
// and the workers stop those they have.
void cancelFrom(Scheduler& c, WideCount first) {
    if (first >= c.limit) return;
    c.limit = first;
    c.transport->cancelFrom(c.transport->context, first);
}

// The answer of worker, for a unit it holds; an answer for no such unit
// (from a worker that was taken for lost, say) is dropped.
void takeAnswer(Scheduler& c, int worker, UnitAnswer& answer) {
    for (Unit& unit : c.units) {
        if (unit.id != answer.id || unit.worker != worker || unit.answered) continue;
        WorkerLoad& load = c.loads[static_cast<std::size_t>(worker)];
        --load.outstanding;
        // The first wait of a worker in a search is the time between
        // searches, not a cost of the transport.
        if (load.started) c.statistics->waitSeconds += answer.waitSeconds;
        load.started = true;
        if (answer.seconds > 0) {
            c.statistics->unitSeconds.push_back(answer.seconds);
            c.statistics->busySeconds += answer.seconds;
            const SearchPoint reached = answer.verdict == SearchVerdict::none ? unit.to : answer.next;
            const double rate = static_cast<double>(before(c, reached) - before(c, unit.from)) / answer.seconds;
            if (answer.verdict != SearchVerdict::found) load.rate = load.rate > 0 ? (load.rate + rate) / 2 : rate;
        }
        unit.orbits.insert(unit.orbits.end(), answer.orbits.begin(), answer.orbits.end());
        if (answer.overTime) {
            // The rest goes back to be handed out again.
            ++c.statistics->overTime;
            unit.carriedRejects += answer.rejects;
            unit.carriedClosures += answer.closures;
            addDecided(unit.carriedBy, answer.by);
            unit.from = answer.next;
            unit.worker = 0;
            unit.lastWorker = worker;
            return;
        }
        if (answer.verdict == SearchVerdict::stopped) ++c.statistics->cancelled;
        answer.orbits.clear();
        unit.answer = answer;
        unit.answered = true;
        // A set in one unit makes every later one useless at once; the
        // earlier ones go on, as they may hold an earlier set.
        if (answer.verdict == SearchVerdict::found) cancelFrom(c, before(c, unit.to));
        return;
    }
}

// worker is gone: the units it held go back, from where they stand.
void loseWorker(Scheduler& c, int worker) {
    WorkerLoad& load = c.loads[static_cast<std::size_t>(worker)];
    if (load.lost) return;
    load.lost = true;
    load.outstanding = 0;
    --c.workersLeft;
    ++c.statistics->lostWorkers;
    for (Unit& unit : c.units) {
        if (unit.worker == worker && !unit.answered) {
            unit.worker = 0;
            unit.lastWorker = 0;
        }
    }
    // With no worker left nothing more can be decided: the search ends with
    // what was committed, as after a stop.
    if (c.workersLeft == 0) cancelFrom(c, 0);
}

// Counting: adds the orbits of the unit, in candidate order, to the
// request's tally and hands each to its onOrbit, before the commit that
// covers them (the engine's order).
void commitOrbits(const Scheduler& c, const Unit& unit) {
    const SearchRequest& request = *c.request;
    if (request.count == nullptr) return;
    for (const CountedOrbit& orbit : unit.orbits) {
        addOrbit(*request.count, orbit, c.typeRep, c.nFactorial);
        if (request.onOrbit != nullptr) request.onOrbit(request.context, orbit);
    }
}

// Commits the answered units at the front, in candidate order, until the
// verdict is known.
void commitAnswered(Scheduler& c) {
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
        const UnitAnswer& answer = unit.answer;
        const WideCount rejects = unit.carriedRejects + answer.rejects;
        DecidedBy by = unit.carriedBy;
        addDecided(by, answer.by);
        c.outcome.closures += unit.carriedClosures + answer.closures;
        commitOrbits(c, unit);
        if (answer.verdict == SearchVerdict::found) {
            c.outcome.rejected += rejects;
            c.outcome.next = answer.next;
            for (int q = 0; q < 4; ++q) c.outcome.position[q] = answer.position[q];
            c.outcome.verdict = SearchVerdict::found;
            c.decided = true;
            callOnCommit(c, rejects, answer.next, by);
        } else if (answer.verdict == SearchVerdict::none) {
            c.outcome.rejected += rejects;
            c.outcome.next = unit.to;
            callOnCommit(c, rejects, unit.to, by);
        } else {
            // Stopped by a signal or a stop: what it decided in order still
            // counts.
            if (rejects > 0) {
                c.outcome.rejected += rejects;
                c.outcome.next = answer.next;
                callOnCommit(c, rejects, answer.next, by);
            }
            c.outcome.verdict = SearchVerdict::stopped;
            c.decided = true;
            cancelFrom(c, 0);
        }
        c.units.pop_front();
    }
}

}  // namespace

SearchOutcome scheduleUnits(const SearchRequest& request, UnitTransport& transport, std::int64_t& firstUnitId,
                            UnitStatistics& statistics) {
    statistics = UnitStatistics{};
    Scheduler c{};
    c.request = &request;
    c.transport = &transport;
    c.nextId = &firstUnitId;
    c.statistics = &statistics;
    c.outcome = SearchOutcome{SearchVerdict::none, {0, 0, 0, 0}, 0, 0, request.start, DecidedBy{}};
    if (request.lattice == nullptr || request.layer == nullptr || transport.workers < 1) {
        c.outcome.verdict = SearchVerdict::badStart;
        return c.outcome;
    }
    const EngineLayer& layer = *request.layer;
    c.layer = &layer;
    c.end = request.end.i == 0 ? searchEnd(layer) : request.end;
    if (!isSearchPoint(layer, request.start) || !isSearchPoint(layer, c.end) ||
        candidatesBefore(layer, c.end) < candidatesBefore(layer, request.start)) {
        c.outcome.verdict = SearchVerdict::badStart;
        return c.outcome;
    }
    // A count tallies the orbits here, by the types of their members.
    LayerView ownView;
    if (request.count != nullptr) {
        c.typeRep = viewForSearch(request.prepared, *request.lattice, request.h, layer, ownView, request.stop,
                                  std::max(request.threads, 1)).typeRep.data();
        c.nFactorial = factorial(request.lattice->n);
    }
    c.started = Clock::now();
    if (c.outcome.next.i == 0) c.outcome.next = SearchPoint{1, 2, 3};
    c.cursor = c.outcome.next;
    c.limit = candidatesBefore(layer, c.end);
    c.loads.assign(static_cast<std::size_t>(transport.workers) + 1, WorkerLoad{0, 0.0, 0, false, false});
    c.workersLeft = transport.workers;
    c.lastCall = Clock::now();
    // The candidates before the start count as decided and rejected.
    c.outcome.rejected = candidatesBefore(layer, c.outcome.next);
    const DecidedBy earlier = decidedBefore(request.before, c.outcome.rejected);
    if (c.outcome.rejected > 0) callOnCommit(c, c.outcome.rejected, c.outcome.next, earlier);

    UnitAnswer answer{};
    for (;;) {
        // The flag is looked at before a unit is handed out, so that a stop
        // that came before the search (while the view was prepared) hands
        // out none.
        if (!c.stopping && request.stop != nullptr && request.stop->load()) {
            c.stopping = true;
            cancelFrom(c, 0);
        }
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
        int worker = 0;
        const TransportEvent event = transport.poll(transport.context, worker, answer);
        if (event == TransportEvent::answer) {
            takeAnswer(c, worker, answer);
            continue;
        }
        if (event == TransportEvent::lost) {
            loseWorker(c, worker);
            continue;
        }
        if (Clock::now() - c.lastCall >= std::chrono::milliseconds(100)) callOnCommit(c, 0, c.outcome.next, DecidedBy{});
        transport.pause(transport.context);
    }
    statistics.wallSeconds = secondsSince(c.started);
    return c.outcome;
}

// The scheduling of one search (or count) across workers that decide work
// units: consecutive ranges [from, to) of the candidate order, handed out in
// that order and committed in that order, so that the outcome, the commits
// and the orbits reported are exactly those of a search of the whole range
// by one worker, whatever the workers, the order of their answers or their
// delays.
//
// The scheduler knows nothing of how units travel: a transport (below)
// hands them to workers and brings their answers back. The engine's threads
// (thread_transport.h) are one transport, quartex-batch's processes under
// MPI another; the tests drive the scheduler with a fake one that delays,
// reorders and loses workers.
//
// How units are sized. Work per unit is the transport's unitSeconds (a
// second between processes), from the worker's measured rate: each hand-out
// then costs well under 1 % of a unit, and about a unit's time is left idle
// at the end of a layer. Early in a search units are shorter, a tenth of the
// time so far, so that a generating set found early leaves little work done
// in vain after it. A worker stops a unit at twice its time (at its next
// commit) and answers how far it came; the rest goes back and is handed out
// again, to the worker with the fewest units outstanding (the same worker,
// whose engine still holds the sublattices remembered within the pair, when
// it has no more than any other). Between processes units end at the start
// of a pair (i, j), for the same reason.
#pragma once

#include <cstdint>
#include <vector>

#include "counting.h"
#include "decided_by.h"
#include "engine.h"
#include "search_point.h"

// One unit as handed to a worker: the candidates from `from` up to, not
// including, `to`, of the request's layer.
struct UnitOrder {
    std::int64_t id;
    SearchPoint from, to;
    double budgetSeconds;  // past it the worker stops the unit at its next commit, over time
};

// A worker's answer for one unit: what runSearchEngine said about its range.
struct UnitAnswer {
    std::int64_t id;
    SearchVerdict verdict;             // found, none (the whole range), or stopped
    WideCount rejects;                 // decided in order from the unit's start
    std::int32_t position[4];          // the generating set, when found
    WideCount closures;
    SearchPoint next;                  // found: the set's point; stopped: how far it came in order
    bool overTime;                     // stopped by its budget alone: the rest is still wanted
    double seconds;                    // the engine's time on it; 0 when it did not run
    double waitSeconds;                // the worker's wait for it after its previous answer
    DecidedBy by;                      // rejects by rule (decided_by.h)
    std::vector<CountedOrbit> orbits;  // counting: the orbits it committed, in candidate order
};

enum class TransportEvent {
    none,    // nothing has arrived
    answer,  // a worker answered a unit
    lost,    // a worker is gone: the units it held are handed out again
};

// The way to the workers 1..workers. Called on the scheduler's thread only.
struct UnitTransport {
    void* context;
    int workers;
    // Hands order to worker.
    void (*send)(void* context, int worker, const UnitOrder& order);
    // No unit from the candidate numbered first (candidatesBefore) on is
    // wanted: the workers stop, or skip, those they hold.
    void (*cancelFrom)(void* context, WideCount first);
    // The next event without waiting; with answer or lost, worker says
    // whose, and answer holds the answer.
    TransportEvent (*poll)(void* context, int& worker, UnitAnswer& answer);
    // Waits a moment before the scheduler polls again.
    void (*pause)(void* context);
    // The pace of the units, set by what a hand-out costs. A unit takes
    // about unitSeconds once the search has run ten times that, and
    // firstUnitSeconds at first; a worker holds at most unitsAhead units, so
    // that it finds the next one waiting when it answers. A transport whose
    // workers keep caches per pair that a cut inside a pair would lose
    // (processes: a unit costs a message and a wait) ends units at the start
    // of a pair.
    double unitSeconds = 1.0;
    double firstUnitSeconds = 0.05;
    int unitsAhead = 2;
    bool cutAtPairs = true;
};

// What the units of one search came to, for a report.
struct UnitStatistics {
    std::vector<double> unitSeconds;  // engine time of each unit that ran
    double busySeconds;               // their sum
    double waitSeconds;               // the workers' waits for their next unit after an answer
    double wallSeconds;
    std::int64_t overTime;            // units that ran out of time
    std::int64_t cancelled;           // units stopped or skipped
    std::int64_t lostWorkers;
};

// Runs request (runSearchEngine's contract: start, end, stop flag, onCommit
// on this thread in candidate order with a tick about every 0.1 s, count and
// onOrbit) on the transport's workers, and returns runSearchEngine's outcome.
// Units are numbered from firstUnitId on (ids stay unique across the
// searches of one transport). When every worker is lost the search ends as
// stopped, with what was committed. Writes statistics.
SearchOutcome scheduleUnits(const SearchRequest& request, UnitTransport& transport, std::int64_t& firstUnitId,
                            UnitStatistics& statistics);

#include "engine.h"

#include <algorithm>
#include <limits>
#include <thread>

#include "counting.h"
#include "decision.h"
#include "engine_lattice.h"
#include "layer_view.h"
#include "shortcuts.h"
#include "thread_transport.h"

// The search on worker threads: the unit scheduler (unit_scheduler.h) hands
// ranges of the candidate order to the threads of thread_transport.h and
// commits their answers in order on this thread; this procedure checks the
// request, settles a layer that fails as a whole, and prepares the view and
// the context the threads share.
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
    const EngineLattice& lattice = *request.lattice;
    // A layer in which too few elements move (shortcuts.h) fails as a whole:
    // the candidates from the start up to the end are rejected in one
    // commit, the count the search would reach rejecting them one by one.
    if (layer.L >= 1 && tooFewElementsMove(lattice.n, lattice.height[static_cast<std::size_t>(layer.ranks[1])])) {
        if (outcome.next.i == 0) outcome.next = SearchPoint{1, 2, 3};
        // The candidates before the start count as decided and rejected.
        outcome.rejected = candidatesBefore(layer, outcome.next);
        outcome.decidedBy = decidedBefore(request.before, outcome.rejected);
        if (request.onCommit != nullptr && outcome.rejected > 0) {
            request.onCommit(request.context, outcome.rejected, outcome.next, outcome.decidedBy);
        }
        const WideCount rest = candidatesBefore(layer, end) - outcome.rejected;
        DecidedBy by{};
        by.count[ruleTooFewMove] = rest;
        outcome.rejected += rest;
        addDecided(outcome.decidedBy, by);
        outcome.next = end;
        if (request.onCommit != nullptr && rest > 0) request.onCommit(request.context, rest, outcome.next, by);
        return outcome;
    }
    // The caller's prepared view serves again when it was made for this
    // lattice and layer; otherwise it is prepared here, and the scheduler's
    // tally of a count reads the same one.
    PreparedView ownView;
    SearchRequest scheduled = request;
    if (scheduled.prepared == nullptr) scheduled.prepared = &ownView;
    int threads = request.threads;
    if (threads <= 0) threads = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    LayerView unused;
    SearchContext context;
    // The threads that search the layer prepare it.
    context.view = &viewForSearch(scheduled.prepared, lattice, request.h, layer, unused, request.stop, threads);
    // A stop while the view was prepared (or just after) ends the search
    // before any worker starts: the scheduler, which looks at the flag before
    // it hands out a unit, commits the candidates before the start and no
    // more, so the view, unfinished or not, is never read.
    // The cancel line of the units: nothing cancelled yet.
    context.firstFound.store(std::numeric_limits<std::int64_t>::max());
    context.stop = request.stop;
    context.counting = request.count != nullptr;
    context.extraRule = request.extraRule;
    context.extraRuleContext = request.extraRuleContext;
    return scheduleOnThreads(scheduled, context, threads);
}

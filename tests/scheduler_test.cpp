// The scheduler of work units (unit_scheduler.h) driven by a fake transport
// in this process: its workers answer in a random order, after random
// delays, stop some units part way as if out of time, and one of them may be
// lost. Whatever they do, the outcome, the commits and the counted orbits
// must be exactly those of runSearchEngine.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "counting.h"
#include "engine.h"
#include "engine_lattice.h"
#include "unit_scheduler.h"
#include "wide_support.h"

namespace {

// Workers simulated on this thread: a unit is decided by runSearchEngine on
// its range when the scheduler polls and the fake picks it.
struct FakeWorkers {
    const SearchRequest* request;  // lattice, layer, h, and counting or not
    std::mt19937 random{1};
    struct Held {
        int worker;
        UnitOrder order;
    };
    std::vector<Held> held;        // handed out, not answered, in no order
    WideCount cancelledFrom = kWideCountMax;
    double delayShare = 0.3;       // polls that find nothing
    double overTimeShare = 0.3;    // units stopped part way
    int lose = 0;                  // the worker to lose, or 0
    int loseAfter = 0;             // answers before it is lost
    bool lostAll = false;          // every worker is lost at once instead
    int answers = 0;
    int idlePolls = 0;             // polls in a row with no unit held
    int workers = 3;
    std::vector<bool> lost = std::vector<bool>(8, false);
    std::vector<std::int64_t> sentIds;  // in the order sent
};

void fakeSend(void* context, int worker, const UnitOrder& order) {
    FakeWorkers& f = *static_cast<FakeWorkers*>(context);
    ASSERT_GE(worker, 1);
    ASSERT_LE(worker, f.workers);
    EXPECT_FALSE(f.lost[static_cast<std::size_t>(worker)]) << "a unit for a lost worker";
    // The rest of a unit cut part way goes out again under its id, but a
    // unit is never held by two workers at once.
    for (const FakeWorkers::Held& h : f.held) EXPECT_NE(h.order.id, order.id) << "a unit handed out twice";
    f.sentIds.push_back(order.id);
    f.held.push_back({worker, order});
}

void fakeCancel(void* context, WideCount first) {
    FakeWorkers& f = *static_cast<FakeWorkers*>(context);
    f.cancelledFrom = std::min(f.cancelledFrom, first);
}

void collectOrbit(void* context, const CountedOrbit& orbit) {
    static_cast<std::vector<CountedOrbit>*>(context)->push_back(orbit);
}

TransportEvent fakePoll(void* context, int& worker, UnitAnswer& answer) {
    FakeWorkers& f = *static_cast<FakeWorkers*>(context);
    const EngineLayer& layer = *f.request->layer;
    // A scheduler that waits for ever on workers with nothing to do would
    // hang the test: after many empty polls every worker is lost, which
    // ends the search (and fails the comparison).
    if (f.held.empty() && ++f.idlePolls > 100000) {
        ADD_FAILURE() << "the scheduler waits with no unit handed out";
        f.lostAll = true;
        f.loseAfter = 0;
    }
    for (int w = 1; w <= f.workers; ++w) {
        const bool loseNow = (f.lostAll || w == f.lose) && f.answers >= f.loseAfter && !f.lost[static_cast<std::size_t>(w)];
        if (!loseNow) continue;
        f.lost[static_cast<std::size_t>(w)] = true;
        f.held.erase(std::remove_if(f.held.begin(), f.held.end(), [&](const FakeWorkers::Held& h) { return h.worker == w; }),
                     f.held.end());
        worker = w;
        return TransportEvent::lost;
    }
    std::uniform_real_distribution<double> share(0.0, 1.0);
    if (f.held.empty() || share(f.random) < f.delayShare) return TransportEvent::none;
    const std::size_t pick = f.random() % f.held.size();
    f.idlePolls = 0;
    const FakeWorkers::Held unit = f.held[pick];
    f.held.erase(f.held.begin() + static_cast<std::ptrdiff_t>(pick));
    ++f.answers;
    worker = unit.worker;
    const UnitOrder& order = unit.order;
    const WideCount first = candidatesBefore(layer, order.from);
    answer = UnitAnswer{};
    answer.id = order.id;
    answer.verdict = SearchVerdict::stopped;
    answer.next = order.from;
    if (first >= f.cancelledFrom) return TransportEvent::answer;  // skipped, as a worker does

    // Part way, as if the budget ran out: the range up to a point inside.
    SearchPoint end = order.to;
    bool partWay = false;
    const WideCount size = candidatesBefore(layer, order.to) - first;
    if (size > 1 && share(f.random) < f.overTimeShare) {
        const SearchPoint inside = pointAfter(layer, order.from, 1 + static_cast<WideCount>(f.random() % static_cast<std::uint64_t>(size)));
        if (candidatesBefore(layer, inside) > first && candidatesBefore(layer, inside) < first + size) {
            end = inside;
            partWay = true;
        }
    }
    SearchRequest part = *f.request;
    part.threads = 1;
    part.stop = nullptr;
    part.onCommit = nullptr;
    part.start = order.from;
    part.end = end;
    part.before = nullptr;
    CountTally tally;
    if (f.request->count != nullptr) {
        part.count = &tally;
        part.onOrbit = collectOrbit;
        part.context = &answer.orbits;
    }
    const SearchOutcome outcome = runSearchEngine(part);
    EXPECT_NE(outcome.verdict, SearchVerdict::badStart);
    answer.verdict = outcome.verdict;
    answer.rejects = outcome.rejected - first;
    for (int q = 0; q < 4; ++q) answer.position[q] = outcome.position[q];
    answer.closures = outcome.closures;
    answer.next = outcome.next;
    answer.by = outcome.decidedBy;
    answer.by.count[ruleEarlierRun] -= first;
    answer.seconds = 0.001;
    answer.waitSeconds = 0.0;
    if (partWay && outcome.verdict == SearchVerdict::none) {
        answer.verdict = SearchVerdict::stopped;
        answer.overTime = true;
    }
    return TransportEvent::answer;
}

void fakePause(void*) {}

// What a search reported to its callbacks.
struct Reported {
    WideCount rejects = 0;
    std::int64_t commits = 0;
    SearchPoint last{0, 0, 0};
    bool pointsInOrder = true;
    const EngineLayer* layer = nullptr;
    std::vector<CountedOrbit> orbits;
};

void onReportedCommit(void* context, WideCount rejects, SearchPoint next, const DecidedBy&) {
    Reported& r = *static_cast<Reported*>(context);
    r.rejects += rejects;
    ++r.commits;
    if (r.last.i != 0 && candidatesBefore(*r.layer, next) < candidatesBefore(*r.layer, r.last)) r.pointsInOrder = false;
    r.last = next;
}

void onReportedOrbit(void* context, const CountedOrbit& orbit) { static_cast<Reported*>(context)->orbits.push_back(orbit); }

// A request on the layer with the callbacks writing into reported.
SearchRequest requestOf(const BatchList& list, std::int32_t h, const EngineLayer& layer, Reported& reported) {
    SearchRequest request{h, 1, nullptr, onReportedCommit, &reported, SearchPoint{1, 2, 3}, &list.lattice, &layer};
    reported.layer = &layer;
    request.onOrbit = onReportedOrbit;
    return request;
}

// The outcome of the scheduler on fake workers against the engine's own.
void expectSameOutcome(const SearchOutcome& scheduled, const SearchOutcome& alone, const std::string& what) {
    EXPECT_EQ(scheduled.verdict, alone.verdict) << what;
    EXPECT_EQ(scheduled.rejected, alone.rejected) << what;
    EXPECT_EQ(scheduled.next.i, alone.next.i) << what;
    EXPECT_EQ(scheduled.next.j, alone.next.j) << what;
    EXPECT_EQ(scheduled.next.k, alone.next.k) << what;
    for (int q = 0; q < 4; ++q) EXPECT_EQ(scheduled.position[q], alone.position[q]) << what;
    // Every rule's count but the split between remembered sublattices and
    // closures depends on the candidate alone (decided_by.h).
    for (int q = 0; q < kDecisionRules; ++q) {
        if (q == ruleRemembered || q == ruleClosure) continue;
        EXPECT_EQ(scheduled.decidedBy.count[q], alone.decidedBy.count[q]) << what << " " << decisionRuleName(q);
    }
    EXPECT_EQ(scheduled.decidedBy.count[ruleRemembered] + scheduled.decidedBy.count[ruleClosure],
              alone.decidedBy.count[ruleRemembered] + alone.decidedBy.count[ruleClosure])
        << what;
}

// The searches of every height of n = 6 to 8, with three fake workers that
// reorder, delay and cut units, and with one of them lost part way: the
// engine's outcome each time, committed in order.
TEST(UnitScheduler, SearchesGiveTheEngineOutcomeWhateverTheWorkersDo) {
    for (int n = 6; n <= 8; ++n) {
        const BatchList& list = wideList(n);
        for (std::int32_t h = 1; h <= n - 2; ++h) {
            EngineLayer layer;
            orderLayer(list.lattice, h, layer);
            if (layer.L < 4) continue;
            Reported alone;
            const SearchOutcome expected = runSearchEngine(requestOf(list, h, layer, alone));
            // Cases: the pace of processes (units cut at pairs, two per
            // worker) with and without a lost worker, and the pace of
            // threads (units cut anywhere, four per worker).
            for (const auto& [lose, threadPace] : {std::pair{0, false}, std::pair{2, false}, std::pair{0, true}}) {
                const std::string what = "n=" + std::to_string(n) + " h=" + std::to_string(h) +
                                         (lose != 0 ? " with a worker lost" : "") + (threadPace ? " at thread pace" : "");
                Reported reported;
                const SearchRequest request = requestOf(list, h, layer, reported);
                FakeWorkers fake;
                fake.request = &request;
                fake.random.seed(static_cast<unsigned>(n * 100 + h * 10 + lose));
                fake.lose = lose;
                fake.loseAfter = 2;
                UnitTransport transport{&fake, fake.workers, fakeSend, fakeCancel, fakePoll, fakePause};
                if (threadPace) {
                    transport.unitSeconds = 0.01;
                    transport.firstUnitSeconds = 0.002;
                    transport.unitsAhead = 4;
                    transport.cutAtPairs = false;
                }
                std::int64_t ids = 1;
                UnitStatistics statistics{};
                const SearchOutcome outcome = scheduleUnits(request, transport, ids, statistics);
                expectSameOutcome(outcome, expected, what);
                EXPECT_EQ(reported.rejects, outcome.rejected) << what;
                EXPECT_TRUE(reported.pointsInOrder) << what;
                // Nothing is left with a worker.
                EXPECT_TRUE(fake.held.empty()) << what;
            }
        }
    }
}

// A count on fake workers: the engine's tally, and its orbits reported in
// the same order.
TEST(UnitScheduler, CountsGiveTheEngineTallyAndOrbitsInOrder) {
    for (const auto& [n, h] : {std::pair{6, 3}, std::pair{7, 4}, std::pair{6, 2}}) {
        const BatchList& list = wideList(n);
        EngineLayer layer;
        orderLayer(list.lattice, h, layer);
        Reported alone;
        SearchRequest own = requestOf(list, h, layer, alone);
        CountTally expected;
        own.count = &expected;
        runSearchEngine(own);

        Reported reported;
        SearchRequest request = requestOf(list, h, layer, reported);
        CountTally tally;
        request.count = &tally;
        FakeWorkers fake;
        fake.request = &request;
        fake.lose = 3;
        fake.loseAfter = 5;
        UnitTransport transport{&fake, fake.workers, fakeSend, fakeCancel, fakePoll, fakePause};
        std::int64_t ids = 1;
        UnitStatistics statistics{};
        const SearchOutcome outcome = scheduleUnits(request, transport, ids, statistics);
        const std::string what = "n=" + std::to_string(n) + " h=" + std::to_string(h);
        EXPECT_EQ(outcome.verdict, SearchVerdict::none) << what;
        EXPECT_EQ(outcome.rejected, layerCandidates(layer.L, layer.R)) << what;
        EXPECT_EQ(tally.sets, expected.sets) << what;
        EXPECT_EQ(tally.orbits, expected.orbits) << what;
        EXPECT_EQ(tally.byType, expected.byType) << what;
        for (int k = 0; k < kStabiliserOrders; ++k) EXPECT_EQ(tally.byStabiliser[k], expected.byStabiliser[k]) << what;
        ASSERT_EQ(reported.orbits.size(), alone.orbits.size()) << what;
        for (std::size_t q = 0; q < alone.orbits.size(); ++q) {
            for (int m = 0; m < 4; ++m) ASSERT_EQ(reported.orbits[q].position[m], alone.orbits[q].position[m]) << what;
        }
    }
}

// A search whose workers are all lost ends as stopped with what was
// committed, at a point that holds it; so does one whose stop flag is set.
TEST(UnitScheduler, LosingEveryWorkerOrAStopEndsAtACommittedPoint) {
    const BatchList& list = wideList(8);
    EngineLayer layer;
    orderLayer(list.lattice, 4, layer);
    for (const bool viaStop : {false, true}) {
        Reported reported;
        SearchRequest request = requestOf(list, 4, layer, reported);
        std::atomic<bool> stop{false};
        FakeWorkers fake;
        fake.request = &request;
        fake.lostAll = !viaStop;
        fake.loseAfter = 6;
        if (viaStop) {
            request.stop = &stop;
            // The stop comes with the sixth answer.
            fake.lose = 0;
        }
        struct Stopper {
            FakeWorkers* fake;
            std::atomic<bool>* stop;
        } stopper{&fake, &stop};
        UnitTransport transport{&fake, fake.workers, fakeSend, fakeCancel, fakePoll, fakePause};
        if (viaStop) {
            transport.context = &stopper;
            transport.send = [](void* c, int w, const UnitOrder& o) { fakeSend(static_cast<Stopper*>(c)->fake, w, o); };
            transport.cancelFrom = [](void* c, WideCount first) { fakeCancel(static_cast<Stopper*>(c)->fake, first); };
            transport.poll = [](void* c, int& w, UnitAnswer& a) {
                Stopper& s = *static_cast<Stopper*>(c);
                if (s.fake->answers >= 6) s.stop->store(true);
                return fakePoll(s.fake, w, a);
            };
        }
        std::int64_t ids = 1;
        UnitStatistics statistics{};
        const SearchOutcome outcome = scheduleUnits(request, transport, ids, statistics);
        const std::string what = viaStop ? "stop" : "every worker lost";
        EXPECT_EQ(outcome.verdict, SearchVerdict::stopped) << what;
        EXPECT_EQ(outcome.rejected, reported.rejects) << what;
        EXPECT_EQ(candidatesBefore(layer, outcome.next), outcome.rejected) << what;
        EXPECT_LT(outcome.rejected, layerCandidates(layer.L, layer.R)) << what;
        if (!viaStop) {
            EXPECT_EQ(statistics.lostWorkers, 3) << what;
        }
    }
}

}  // namespace

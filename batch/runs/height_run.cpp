#include "height_run.h"
#include "profile_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "audit.h"
#include "checkpoint.h"
#include "count_audit.h"
#include "count_checkpoint.h"
#include "counting.h"
#include "elapsed.h"
#include "layer_view.h"
#include "quoting.h"
#include "found_check.h"

namespace {

using Clock = std::chrono::steady_clock;

// A share as --audit takes it (%.17g: the value exactly).
std::string auditText(double share) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", share);
    return text;
}

std::string ranksText(const std::int32_t* r) {
    return std::to_string(r[0]) + "," + std::to_string(r[1]) + "," + std::to_string(r[2]) + "," + std::to_string(r[3]);
}

// Tells the phase hook, when there is one.
void tell(const HeightHooks& hooks, const HeightFacts& facts) {
    if (hooks.phase != nullptr) hooks.phase(hooks.context, facts);
}

// What the commit callback of one search looks after: the audit, the
// checkpoint written at its interval, and the hooks.
struct SearchRun {
    const HeightHooks* hooks;
    const SearchHeightSettings* settings;
    const EngineLayer* layer;
    HeightFacts facts;         // for the searching phase, told at the first commit
    bool firstCommit = true;
    Checkpoint checkpoint{};   // the state as far as committed
    Clock::time_point start, lastWritten;
    double earlierSeconds = 0.0;     // search time of the runs before this one
    AuditRun audit{};                // the rejected candidates of this run decided again
    WideCount earlierAudited = 0;     // those of the runs before this one
    WideCount writtenRejected = -1;
    bool lastWriteHeld = false;
};

// Writes the checkpoint with the given search time of all runs; a failure
// goes to the hook and the search goes on (the previous checkpoint stays
// whole). Notes whether it held, and what the file holds.
void saveCheckpoint(SearchRun& run, double seconds) {
    run.checkpoint.seconds = seconds;
    std::string error;
    run.lastWriteHeld = writeCheckpointFile(run.settings->checkpoint, run.checkpoint, error);
    if (run.lastWriteHeld) {
        run.writtenRejected = run.checkpoint.rejected;
    } else if (run.hooks->checkpointFailed != nullptr) {
        run.hooks->checkpointFailed(run.hooks->context, error);
    }
    run.lastWritten = Clock::now();
}

// The engine's commit callback: candidates decided in order feed the audit
// (on this thread, while the workers go on), the hooks and the checkpoint.
// A range whose audit the stop cut short is not taken, nor any after it:
// run.checkpoint stays the state of the last range audited whole, which the
// record and the checkpoint then give.
void onSearchCommit(void* context, WideCount rejects, SearchPoint next, const DecidedBy& by) {
    SearchRun& run = *static_cast<SearchRun*>(context);
    if (run.firstCommit) {
        run.firstCommit = false;
        tell(*run.hooks, run.facts);
    }
    if (!auditRejected(run.audit, rejects, run.hooks->stop)) return;
    run.checkpoint.audited = run.earlierAudited + run.audit.audited;
    if (run.hooks->decided != nullptr) run.hooks->decided(run.hooks->context, rejects, by);
    run.checkpoint.rejected += rejects;
    addDecided(run.checkpoint.decidedBy, by);
    run.checkpoint.point = next;
    if (!run.settings->checkpoint.empty() && pointHoldsRejected(run.checkpoint, *run.layer) &&
        secondsSince(run.lastWritten) >= run.settings->checkpointEvery) {
        saveCheckpoint(run, run.earlierSeconds + secondsSince(run.start));
    }
}

}  // namespace

SearchHeightResult runSearchHeight(const BatchList& list, const SearchHeightSettings& settings,
                                   const HeightHooks& hooks) {
    if (ownProfileOrder(settings.profile)) return runSearchProfile(list, settings, hooks);
    const std::int32_t n = list.n;
    const std::int32_t h = settings.h;
    SearchHeightResult result{};
    SearchRecord& record = result.record;
    HeightFacts facts{HeightPhase::layer, n, h, 0, list.count, 0, 0, false, 0};
    tell(hooks, facts);
    EngineLayer layer;
    orderLayer(list.lattice, h, layer);
    record.n = n;
    record.h = h;
    record.candidates = layerCandidates(layer.L, layer.R);
    record.threads = settings.recordThreads;
    record.certificate.asked = settings.certificateAsked;
    // Four equal heights asked as a profile: the record of the height, and
    // the shape's fields after it.
    if (settings.profile != nullptr) record.shape = profileShapeFields(*settings.profile);
    facts.layerSize = layer.L;
    facts.candidates = record.candidates;

    SearchRun run{};
    run.hooks = &hooks;
    run.settings = &settings;
    run.layer = &layer;
    run.audit = startAudit(list, layer, AuditRule{false, 0.0}, 0);  // none until the search starts
    run.checkpoint = Checkpoint{n, h, layerChecksum(list, h, layer), SearchPoint{1, 2, 3}, 0, false,
                                {0, 0, 0, 0}, 0.0, DecidedBy{}};
    run.checkpoint.auditKept = true;
    Checkpoint saved{};
    // A fresh search samples by the share asked for, else by the default rule.
    const bool auditAsked = settings.audit >= 0.0;
    saved.audit = auditAsked ? AuditRule{false, settings.audit} : defaultAuditRule(n);
    if (!settings.checkpoint.empty()) {
        const CheckpointFile file = readSearchCheckpoint(settings.checkpoint, list, h, layer, saved, result.message);
        if (file == CheckpointFile::refused) {
            result.end = HeightEnd::refused;
            return result;
        }
        if (file == CheckpointFile::read) {
            // The file holds the state the run starts from; a finished one
            // (the check of a found set stopped again) is not rewritten.
            run.writtenRejected = saved.rejected;
            run.lastWriteHeld = true;
            // The sample is the checkpoint's, from its first run on: another
            // rule would audit this run's candidates by other odds than the
            // earlier runs'. A file of formats 1 to 3 does not say its rule:
            // a share given with it names the share it was started with.
            if (saved.auditKept && auditAsked && !sameAuditRule(saved.audit, AuditRule{false, settings.audit})) {
                result.end = HeightEnd::refused;
                result.message = "checkpoint " + shownInput(settings.checkpoint) + " was started with an audit of " +
                                 describeAuditRule(saved.audit) + ", not --audit " + auditText(settings.audit) +
                                 "; resume it without --audit" +
                                 (saved.audit.perDoubling ? "" : " or with --audit " + auditText(saved.audit.value)) +
                                 "; it is left as it is";
                return result;
            }
            if (!saved.auditKept && auditAsked) saved.audit = AuditRule{false, settings.audit};
            run.earlierSeconds = saved.seconds;
            run.earlierAudited = saved.audited;
            facts.resumed = true;
        }
    }
    facts.decidedBefore = saved.rejected;
    facts.phase = HeightPhase::ready;
    tell(hooks, facts);

    // A finished checkpoint (a set found, or every candidate decided) gives
    // its record again exactly, seconds included, and is not rewritten.
    run.checkpoint.audit = saved.audit;
    const bool finished = checkpointFinished(saved, layer);
    run.start = run.lastWritten = Clock::now();
    SearchOutcome outcome{};
    if (saved.found) {
        // The earlier run found the set; only its record remains to be given.
        outcome = SearchOutcome{SearchVerdict::found, {0, 0, 0, 0}, saved.rejected, 0, saved.point, saved.decidedBy};
        for (int q = 0; q < 4; ++q) outcome.position[q] = saved.position[q];
    } else {
        const SearchPoint start = saved.point.i > 0 ? saved.point : SearchPoint{1, 2, 3};
        // A resumed run audits its own candidates; the record adds those the
        // checkpoint counts for the earlier runs.
        run.audit = startAudit(list, layer, saved.audit, candidatesBefore(layer, start));
        SearchRequest request{h, settings.threads, hooks.stop, onSearchCommit, &run, start, &list.lattice, &layer};
        request.before = &saved.decidedBy;
        request.extraRule = settings.extraRule;
        request.extraRuleContext = settings.extraRuleContext;
        facts.phase = HeightPhase::search;
        tell(hooks, facts);
        run.facts = facts;
        run.facts.phase = HeightPhase::searching;
        outcome = hooks.search(request);
    }
    // One reading of the clock for the record and the checkpoint, so that
    // the two agree; the independent check below is not search time.
    record.seconds = finished ? saved.seconds : run.earlierSeconds + secondsSince(run.start);
    facts.phase = HeightPhase::searched;
    tell(hooks, facts);
    // The stop cut the audit of a range short: the search ends at the last
    // range audited whole, so that no candidate counted as rejected has a
    // sample left undecided; the resumed run decides the rest again.
    if (run.audit.cut && run.audit.disagreements == 0) {
        outcome.verdict = SearchVerdict::stopped;
        outcome.rejected = run.checkpoint.rejected;
        outcome.decidedBy = run.checkpoint.decidedBy;
        outcome.next = run.checkpoint.point;
    }
    record.rejected = outcome.rejected;
    record.decidedBy = outcome.decidedBy;
    result.writtenRejected = run.writtenRejected;
    result.lastWriteHeld = run.lastWriteHeld;
    // A rejected candidate that generates: a shortcut is wrong, so neither
    // the verdict nor the trial number can be trusted, and no answer is
    // given for this height.
    if (run.audit.disagreements > 0) {
        result.end = HeightEnd::internalError;
        result.message = "internal error: the audit of n = " + std::to_string(n) + " h = " + std::to_string(h) +
                         " found " + formatCount(run.audit.disagreements) + " of " +
                         formatCount(run.audit.audited) + " rejected candidates decided again that generate Eq(" +
                         std::to_string(n) + ") when closed independently (the first: trial " +
                         formatCount(run.audit.firstIndex + 1) + ", ranks " + ranksText(run.audit.firstRanks) +
                         "); no answer is given";
        return result;
    }
    record.audited = run.earlierAudited + run.audit.audited;
    record.auditDisagreements = run.audit.disagreements;
    result.end = HeightEnd::answered;
    switch (outcome.verdict) {
        case SearchVerdict::found: {
            record.trial = record.rejected + 1;
            record.members = 4;
            WideWord found[4];
            for (int q = 0; q < 4; ++q) {
                record.ranks[q] = layer.ranks[static_cast<std::size_t>(outcome.position[q])];
                found[q] = list.words[static_cast<std::size_t>(record.ranks[q])];
                record.set[q] = formatPartition(found[q]);
            }
            // A YES goes into papers: the set is closed again, independently
            // of the engine, before it is reported. A stop during the check
            // keeps the set and its trial, not yet checked, in the record and
            // the checkpoint (found), to be checked on the next run.
            facts.phase = HeightPhase::check;
            facts.trial = record.trial;
            tell(hooks, facts);
            // On this process's threads (0: one per hardware thread).
            const int checkThreads = settings.threads > 0
                                         ? settings.threads
                                         : static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
            const CheckOutcome check = checkFoundSet(list, record.ranks, hooks.stop, checkThreads);
            if (check == CheckOutcome::fails) {
                if (saved.found) {
                    result.end = HeightEnd::refused;
                    result.message = "checkpoint " + shownInput(settings.checkpoint) +
                                     " is damaged (its generating set does not generate Eq(" + std::to_string(n) +
                                     ") when closed independently); it is left as it is";
                } else {
                    result.end = HeightEnd::internalError;
                    result.message = "internal error: the set found for n = " + std::to_string(n) + " h = " +
                                     std::to_string(h) + " (ranks " + ranksText(record.ranks) +
                                     ") does not generate Eq(" + std::to_string(n) +
                                     ") when closed independently; no answer is given";
                }
                return result;
            }
            record.verdict = check == CheckOutcome::generates ? "YES" : "INTERRUPTED";
            if (check == CheckOutcome::stopped) result.end = HeightEnd::checkStopped;
            break;
        }
        case SearchVerdict::none:
            record.verdict = "NO";
            break;
        case SearchVerdict::stopped:
            record.verdict = "INTERRUPTED";
            break;
        case SearchVerdict::badStart:
            result.end = HeightEnd::internalError;
            result.message = "internal error: the search refused its start";
            return result;
    }
    settleCheckpoint(run.checkpoint, outcome, layer, record.audited);
    if (!settings.checkpoint.empty() && !finished) saveCheckpoint(run, record.seconds);
    result.writtenRejected = run.writtenRejected;
    result.lastWriteHeld = run.lastWriteHeld;
    return result;
}

namespace {

// What the callbacks of one count look after.
struct CountRun {
    const HeightHooks* hooks;
    const CountHeightSettings* settings;
    const BatchList* list;
    const EngineLayer* layer;
    HeightFacts facts;  // for the searching phase, told at the first commit
    bool firstCommit = true;
    bool orbitFileFailed = false;
    CountAudit audit;
    // The state as far as committed (its tally is copied from the engine's
    // when it is written).
    const CountTally* tally = nullptr;
    CountCheckpoint checkpoint{};
    Clock::time_point start, lastWritten;
    double earlierSeconds = 0.0;  // count time of the runs before this one
    WideCount writtenDecided = -1;
    bool lastWriteHeld = false;
};

// Writes the count's checkpoint with the given count time of all runs; a
// failure goes to the hook and the count goes on.
void saveCountCheckpoint(CountRun& run, double seconds) {
    run.checkpoint.seconds = seconds;
    run.checkpoint.tally = *run.tally;
    std::string error;
    run.lastWriteHeld = writeCountCheckpointFile(run.settings->checkpoint, run.checkpoint, error);
    if (run.lastWriteHeld) {
        run.writtenDecided = run.checkpoint.decided;
    } else if (run.hooks->checkpointFailed != nullptr) {
        run.hooks->checkpointFailed(run.hooks->context, error);
    }
    run.lastWritten = Clock::now();
}

// The engine's commit callback of a count: the hooks and, at its interval,
// the checkpoint. The orbits of a commit reach the tally before it, so the
// tally always holds the orbits before next.
void onCountCommit(void* context, WideCount decided, SearchPoint next, const DecidedBy& by) {
    CountRun& run = *static_cast<CountRun*>(context);
    if (run.firstCommit) {
        run.firstCommit = false;
        tell(*run.hooks, run.facts);
    }
    if (run.hooks->decided != nullptr) run.hooks->decided(run.hooks->context, decided, by);
    run.checkpoint.decided += decided;
    run.checkpoint.point = next;
    if (!run.settings->checkpoint.empty() && secondsSince(run.lastWritten) >= run.settings->checkpointEvery) {
        saveCountCheckpoint(run, run.earlierSeconds + secondsSince(run.start));
    }
}

// Each orbit counted: to the audit, and one line of the orbit file (the
// representative in the syntax of generates --sets, in the notation asked).
void onCountedOrbit(void* context, const CountedOrbit& orbit) {
    CountRun& run = *static_cast<CountRun*>(context);
    auditOrbit(run.audit, orbit);
    std::FILE* file = run.settings->orbitFile;
    if (file == nullptr || run.orbitFileFailed) return;
    std::string line;
    for (int q = 0; q < 4; ++q) {
        if (q > 0) line += " ; ";
        const Rank r = run.layer->ranks[static_cast<std::size_t>(orbit.position[q])];
        line += formatPartitionIn(run.list->words[static_cast<std::size_t>(r)], run.settings->notation);
    }
    line += '\n';
    if (std::fputs(line.c_str(), file) == EOF) run.orbitFileFailed = true;
}

// The words of the layer positions of a 4-set.
void ranksAt(const EngineLayer& layer, const LayerPosition* position, Rank* ranks) {
    for (int q = 0; q < 4; ++q) ranks[q] = layer.ranks[static_cast<std::size_t>(position[q])];
}

}  // namespace

CountHeightResult runCountHeight(const BatchList& list, const CountHeightSettings& settings,
                                 const HeightHooks& hooks) {
    if (settings.profile != nullptr && !isUniform(settings.profile->profile)) {
        return runCountProfile(list, settings, hooks);
    }
    const std::int32_t n = list.n;
    const std::int32_t h = settings.h;
    CountHeightResult result{};
    CountRecord& record = result.record;
    HeightFacts facts{HeightPhase::layer, n, h, 0, list.count, 0, 0, false, 0};
    tell(hooks, facts);
    EngineLayer layer;
    orderLayer(list.lattice, h, layer);
    record.n = n;
    record.h = h;
    record.candidates = layerCandidates(layer.L, layer.R);
    record.threads = settings.recordThreads;
    // Four equal heights counted as a profile (--heights, --all): the
    // record of the height with its heights last.
    if (settings.profile != nullptr) {
        record.shape.asked = true;
        record.shape.heights = profileText(settings.profile->profile);
    }
    facts.layerSize = layer.L;
    facts.candidates = record.candidates;

    CountRun run{};
    run.hooks = &hooks;
    run.settings = &settings;
    run.list = &list;
    run.layer = &layer;
    run.checkpoint = CountCheckpoint{n, h, layerChecksum(list, h, layer), SearchPoint{1, 2, 3}, 0, 0.0, {}};
    CountCheckpoint saved{};
    bool resumed = false;
    if (!settings.checkpoint.empty()) {
        std::string reason;
        const CheckpointFile file = readCountCheckpointFile(settings.checkpoint, saved, reason);
        if (file == CheckpointFile::refused ||
            (file == CheckpointFile::read && !countCheckpointFits(saved, list, h, layer, reason))) {
            result.end = HeightEnd::refused;
            result.message = "checkpoint " + shownInput(settings.checkpoint) + " " + reason + "; it is left as it is";
            return result;
        }
        resumed = file == CheckpointFile::read;
        // The checkpoint's first set is closed again before the count goes
        // on: one that does not generate is a damaged file, not an internal
        // error hours later.
        if (resumed && saved.tally.hasFirst) {
            Rank first[4];
            ranksAt(layer, saved.tally.first, first);
            if (checkFoundSet(list, first, nullptr) != CheckOutcome::generates) {
                result.end = HeightEnd::refused;
                result.message = "checkpoint " + shownInput(settings.checkpoint) +
                                 " is damaged (its first set does not generate Eq(" + std::to_string(n) +
                                 ") when closed independently); it is left as it is";
                return result;
            }
        }
        if (resumed) {
            run.writtenDecided = saved.decided;
            run.lastWriteHeld = true;  // the file holds the state the run starts from
            run.earlierSeconds = saved.seconds;
        }
    }
    facts.resumed = resumed;
    facts.decidedBefore = resumed ? saved.decided : 0;
    facts.phase = HeightPhase::ready;
    tell(hooks, facts);
    const SearchPoint start = resumed ? saved.point : SearchPoint{1, 2, 3};
    const SearchPoint end = searchEnd(layer);
    // A finished checkpoint gives its record again exactly, seconds
    // included, and is not rewritten.
    const bool finished = resumed && samePoint(start, end);
    if (settings.orbitFile != nullptr) {
        std::fprintf(settings.orbitFile, "# n = %d h = %d\n", n, h);
        if (resumed) {
            std::fprintf(settings.orbitFile,
                         "# resumed from a checkpoint: the %s orbits counted before it are not listed here\n",
                         formatCount(saved.tally.orbits).c_str());
        }
    }
    run.audit.random.seed(static_cast<std::uint64_t>(n) * 1000 + static_cast<std::uint64_t>(h));
    drawCandidates(run.audit, layer);
    // The view is prepared here and lent to the engine, for the audit's
    // least-image tests after the count.
    const auto prepared = std::make_unique<PreparedView>();
    // The engine adds the orbits it counts to the tally of the earlier runs.
    CountTally tally = saved.tally;
    run.tally = &tally;
    run.start = run.lastWritten = Clock::now();
    SearchOutcome outcome{SearchVerdict::none, {0, 0, 0, 0}, saved.decided, 0, start, DecidedBy{}};
    if (!finished) {
        SearchRequest request{h, settings.threads, hooks.stop, onCountCommit, &run, start, &list.lattice, &layer};
        request.count = &tally;
        request.onOrbit = onCountedOrbit;
        request.prepared = prepared.get();
        facts.phase = HeightPhase::search;
        tell(hooks, facts);
        run.facts = facts;
        run.facts.phase = HeightPhase::searching;
        outcome = hooks.search(request);
    }
    record.seconds = finished ? saved.seconds : run.earlierSeconds + secondsSince(run.start);
    facts.phase = HeightPhase::searched;
    tell(hooks, facts);
    result.writtenDecided = run.writtenDecided;
    result.lastWriteHeld = run.lastWriteHeld;
    if (outcome.verdict == SearchVerdict::badStart) {
        result.end = HeightEnd::internalError;
        result.message = "internal error: the count refused its start";
        return result;
    }
    // The orbit list is part of the answer: one that could not be written
    // leaves the checkpoint where it was.
    if (run.orbitFileFailed || (settings.orbitFile != nullptr && std::fflush(settings.orbitFile) == EOF)) {
        result.end = HeightEnd::orbitsUnwritten;
        return result;
    }
    facts.phase = HeightPhase::check;
    tell(hooks, facts);
    // A stop while the engine prepared the view leaves it unprepared and
    // nothing counted by this run, so nothing to audit (and no view of some
    // seconds to prepare after the stop).
    std::string disagreement;
    if (prepared->lattice != nullptr || outcome.verdict != SearchVerdict::stopped) {
        if (prepared->lattice == nullptr) prepareView(prepared->view, list.lattice, layer);
        disagreement = checkAudit(run.audit, list, layer, prepared->view, start, outcome.next);
    }
    if (!disagreement.empty()) {
        result.end = HeightEnd::internalError;
        result.message = "internal error: the count of n = " + std::to_string(n) + " h = " + std::to_string(h) +
                         " fails its audit: " + disagreement + "; no answer is given";
        return result;
    }
    const bool stopped = outcome.verdict == SearchVerdict::stopped;
    if (!settings.checkpoint.empty() && !finished) {
        run.checkpoint.decided = outcome.rejected;
        run.checkpoint.point = stopped ? outcome.next : end;
        saveCountCheckpoint(run, record.seconds);
    }
    result.writtenDecided = run.writtenDecided;
    result.lastWriteHeld = run.lastWriteHeld;
    record.status = stopped ? "INTERRUPTED" : "COMPLETE";
    record.decided = outcome.rejected;
    record.sets = tally.sets;
    record.orbits = tally.orbits;
    const std::int64_t nFactorial = factorial(n);
    for (int k = kStabiliserOrders - 1; k >= 1; --k) {
        if (tally.byStabiliser[k] > 0) record.orbitSizes.emplace_back(nFactorial / k, tally.byStabiliser[k]);
    }
    for (const auto& [reps, orbits] : tally.byType) {
        std::array<std::string, 4> names;
        for (std::size_t q = 0; q < 4; ++q) names[q] = typeName(list.lattice, layer.ranks[static_cast<std::size_t>(reps[q])]);
        record.byType.emplace_back(names, orbits);
    }
    std::stable_sort(record.byType.begin(), record.byType.end(),
                     [](const auto& x, const auto& y) { return x.second > y.second; });
    if (tally.hasFirst) {
        record.members = 4;
        ranksAt(layer, tally.first, record.firstRanks);
        for (int q = 0; q < 4; ++q) {
            record.first[q] = formatPartition(list.words[static_cast<std::size_t>(record.firstRanks[q])]);
        }
        // The first set is the search's answer: checked again independently.
        if (checkFoundSet(list, record.firstRanks, nullptr) != CheckOutcome::generates) {
            result.end = HeightEnd::internalError;
            result.message = "internal error: the first set counted for n = " + std::to_string(n) + " h = " +
                             std::to_string(h) + " does not generate Eq(" + std::to_string(n) +
                             ") when closed independently; no answer is given";
            return result;
        }
    }
    result.end = HeightEnd::answered;
    return result;
}

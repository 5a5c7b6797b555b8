#include "shown_height.h"

#include <cstdio>

#include "distributed.h"
#include "interrupt.h"
#include "quoting.h"
#include "status.h"

namespace {

// Each phase of a height on standard error: the line of a resumed run, the
// start and end of the progress line, and the phases of a long run (those
// of a large layer or list only, as announcePhase says them). Reads facts;
// writes the progress of the ShownHeight at context.
void showPhase(void* context, const HeightFacts& facts) {
    ShownHeight& shown = *static_cast<ShownHeight*>(context);
    // A profile is named by its heights, a height by h.
    const std::string where = facts.shape.empty() ? "h = " + std::to_string(facts.h) : "heights " + facts.shape;
    const std::string phase = "n = " + std::to_string(facts.n) + " " + where + ": ";
    switch (facts.phase) {
        case HeightPhase::layer:
            break;
        case HeightPhase::ready:
            if (facts.resumed && !shown.quiet) {
                std::fprintf(stderr, "quartex-batch: resuming n = %d %s from %s: %s of %s candidates decided\n",
                             facts.n, where.c_str(), shownInput(*shown.checkpoint).c_str(),
                             formatCount(facts.decidedBefore).c_str(), formatCount(facts.candidates).c_str());
            }
            // A count's line shares the candidates of this run only.
            startProgress(shown.progress, shown.style, facts.n, facts.h, facts.candidates,
                          shown.count ? 0 : facts.decidedBefore);
            shown.progress.shape = facts.shape;
            break;
        case HeightPhase::search:
            if (facts.layerSize >= kLayerShownFrom) {
                announcePhase(shown.style, phase + "preparing the layer (" + std::to_string(facts.layerSize) + " partitions)");
            }
            break;
        case HeightPhase::searching:
            if (facts.layerSize >= kLayerShownFrom) announcePhase(shown.style, phase + (shown.count ? "counting" : "searching"));
            break;
        case HeightPhase::searched:
            finishProgress(shown.progress);
            break;
        case HeightPhase::check:
            if (!shown.count && facts.listSize >= kCheckShownFrom) {
                announcePhase(shown.style, phase + "checking the set found at trial " + formatCount(facts.trial));
            }
            break;
    }
}

// Candidates decided: the progress line advances. Writes the ShownHeight.
void showDecided(void* context, WideCount decided, const DecidedBy& by) {
    advanceProgress(static_cast<ShownHeight*>(context)->progress, decided, by);
}

// A checkpoint write that failed: a warning, and the run goes on.
void showCheckpointFailure(void*, const std::string& error) {
    std::fprintf(stderr, "quartex-batch: warning: the checkpoint was not written: %s\n", error.c_str());
}

}  // namespace

HeightHooks shownHooks(ShownHeight& shown) {
    HeightHooks hooks;
    hooks.stop = &stopRequested;
    hooks.search = runSearch;
    hooks.context = &shown;
    hooks.phase = showPhase;
    hooks.decided = showDecided;
    hooks.checkpointFailed = showCheckpointFailure;
    return hooks;
}

int heightFault(HeightEnd end, const std::string& message) {
    std::fprintf(stderr, "quartex-batch: %s\n", message.c_str());
    return end == HeightEnd::refused ? kUsageStatus : kInternalErrorStatus;
}

#include "search.h"

#include <atomic>
#include <optional>
#include <string>

#include "console.h"
#include "dialogue_list.h"
#include "engine.h"
#include "layers.h"

std::int64_t trialCount = 0;
std::int64_t dotCount = 0;
std::int64_t candidateTotal = 0;

namespace {

// The height asked for, and the two sets of the search: the candidate (then
// its closure) and the copy of its four members.
std::int32_t height = 0;
PartitionSet candidateSet;
PartitionSet generatorCopy;

// Adds the member at layer position q to set. Every member of a height
// layer is a listed partition, so a refusal is a fault of this program.
void putLayerMember(const PartitionList& list, const HeightLayer& layer, std::int32_t q, PartitionSet& set) {
    if (!putInSet(list, list.word[layer.ranks[q]], set)) fatalError("Internal Error/putInSet");
}

// The plain search: every candidate in order is put into a set and closed
// with close; a rejected one goes through progressDot. Leaves the four
// members of the first generating candidate in generatorCopy.
bool plainSearch(std::int32_t h, CloseProcedure close) {
    const PartitionList& list = partitionList;
    const HeightLayer& layer = heightLayers[h];
    const std::int32_t L = layer.count;
    const std::int32_t R = layer.representativeCount;
    for (std::int32_t i = 1; i <= R; ++i) {
        for (std::int32_t j = i + 1; j <= L - 2; ++j) {
            for (std::int32_t k = j + 1; k <= L - 1; ++k) {
                for (std::int32_t l = k + 1; l <= L; ++l) {
                    clearSet(list, candidateSet);
                    for (const std::int32_t q : {i, j, k, l}) putLayerMember(list, layer, q, candidateSet);
                    copySet(list, candidateSet, generatorCopy);
                    close(candidateSet);
                    if (candidateSet.count == list.listCount) return true;
                    progressDot('.');
                }
            }
        }
    }
    return false;
}

}  // namespace

void progressDot(char mark) {
    ++trialCount;
    if (trialCount % partitionList.dotPeriod != 0) return;
    writeText(std::string(1, mark));
    flushConsole();
    ++dotCount;
    if (dotCount % 60 != 0) return;
    writeText("(" + std::to_string(trialCount) + "-th  out of " + std::to_string(candidateTotal) + ") ");
    flushConsole();
}

void runHorizontalQuestion(TableOffer offer, ListEngine& engine) {
    if (!buildHeightLayers()) fatalError("Internal error 1");
    const std::int32_t n = partitionList.n;
    writeLine("The program is going to decide whether there is a horizontal");
    writeLine("generating set of a given height h, 1 <= h <= " + std::to_string(n - 2) + ".");
    if (offer != nullptr) offer();
    do {
        writePrompt("Enter the height (of the 4-element generating set to be found): ");
        height = readInteger();
    } while (height < 1 || height > n - 2);
    runClock(true);
    searchHorizontalGeneratingSet(height, nullptr, engine);
}

void countRejects(std::int64_t rejects) {
    const std::int64_t period = partitionList.dotPeriod;
    while (rejects > 0) {
        // Rejects that bring no dot are counted at once; the one that reaches
        // the next multiple of dotPeriod goes through progressDot.
        const std::int64_t toNextDot = period - trialCount % period;
        if (rejects < toNextDot) {
            trialCount += rejects;
            return;
        }
        trialCount += toNextDot - 1;
        rejects -= toNextDot;
        progressDot('.');
    }
}

void searchHorizontalGeneratingSet(std::int32_t h, CloseProcedure close, ListEngine& engine) {
    const PartitionList& list = partitionList;
    trialCount = 0;
    dotCount = 0;
    const HeightLayer& layer = heightLayers[h];
    const std::int32_t L = layer.count;
    writeLine("");
    if (L < 4) fatalError("Too small layer, halting");
    prepareLayer(h);
    candidateTotal = candidateCount(h);
    writeLine("Up to automorphism, there are at most " + std::to_string(candidateTotal) +
              " 4-element sets of height=" + std::to_string(h));
    writeLine("   (The program will write a new dot on the screen at every " +
              std::to_string(list.dotPeriod) + "-th set, if any.)");
    writeLine("");

    bool found = false;
    if (close == nullptr) {
        layerOfHeightLayer(layer, engine.layer);
        // The dots are written on this thread while the engine's threads
        // run, and a dot that cannot be written ends the dialogue. That end
        // must not unwind the engine: the callback keeps it, stops the
        // search and writes nothing more, and it goes on from here once
        // every thread is joined.
        struct DotBorder {
            std::atomic<bool> stop{false};
            std::optional<DialogueEnd> end;
        } border;
        SearchRequest request{h, 0, &border.stop,
                              [](void* context, WideCount rejects, SearchPoint, const DecidedBy&) {
                                  auto& dots = *static_cast<DotBorder*>(context);
                                  if (dots.end) return;
                                  try {
                                      // n <= 9: a layer's candidates fit 64 bits by far.
                                      countRejects(static_cast<std::int64_t>(rejects));
                                  } catch (const DialogueEnd& end) {
                                      dots.end = end;
                                      dots.stop = true;
                                  }
                              },
                              &border, SearchPoint{0, 0, 0}};
        request.lattice = &engine.lattice;
        request.layer = &engine.layer;
        const SearchOutcome result = runSearchEngine(request);
        if (border.end) throw *border.end;
        found = result.verdict == SearchVerdict::found;
        if (found) {
            clearSet(list, generatorCopy);
            for (const std::int32_t position : result.position) {
                putLayerMember(list, layer, position, generatorCopy);
            }
        }
    } else {
        found = plainSearch(h, close);
    }

    endLine();
    writeLine("");
    if (found) {
        writeLine("YES, Eq(" + std::to_string(list.n) + ") has a 4-element horizontal generating set of height " +
                  std::to_string(h) + ". ");
        writeLine("     (Such a generating set was found at the " + std::to_string(trialCount + 1) + "th trial.)");
        writeLine("              The generating set found is this:");
        printSet(list, generatorCopy);
        writeLine("                 Hit <enter> to abandon.");
    } else {
        writeLine("NO, Eq(" + std::to_string(list.n) + ") has no 4-element horizontal generating set of height " +
                  std::to_string(h) + ".");
        writeLine("      (" + std::to_string(candidateTotal) + "   4-element subsets have been checked.)");
    }
    runClock(false);
}

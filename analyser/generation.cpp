#include "generation.h"

#include <string>

#include "fast_closure.h"
#include "console.h"
#include "dialogue_list.h"

namespace {

// The set X of question (a), for the whole run.
PartitionSet setX;

}  // namespace

void readSetX(PartitionSet& x) {
    clearSet(partitionList, x);
    const std::string fileName = std::to_string(partitionList.n) + ".txt";
    while (x.count < 4) {
        writeLine("Enter the " + std::to_string(x.count + 1) +
                  "-st/nd/rd/th partition; syntax: the same as in " + fileName + " .");
        PartitionWord word;
        const ParseOutcome parsed = parsePartition(readLine(), word);
        if (parsed == ParseOutcome::invalidCharacter) fatalError(kInvalidCharacterMessage);
        // More than 19 numbers is no partition either: asked again, as for
        // a word that is not in the list.
        if (parsed != ParseOutcome::ok || rankOf(partitionList, word) == 0) {
            writeLine("   Invalid partition. Mind the syntax.");
            continue;
        }
        // rankOf != 0: the word is in the list.
        if (!putInSet(partitionList, word, x)) fatalError("Internal Error/putInSet");
    }
    writeLine("Computing [X] has been started, please wait ...");
}

void runGenerationTest(const ListEngine& engine) {
    readSetX(setX);
    const EngineLattice& lattice = engine.lattice;
    // The closure is sized for the loaded list, once for the one question of
    // the run.
    FastClosure closure;
    prepareClosure(closure, lattice);
    const std::int32_t size = sublatticeSize(closure, lattice, setX.ranks + 1, setX.count);
    const std::string count = std::to_string(size);
    const std::string n = std::to_string(partitionList.n);
    if (size < partitionList.listCount) {
        writeLine("[X] consists of " + count + " elements, so X does NOT generate Eq(" + n + ")");
    } else {
        writeLine("[X] consists of " + count + " elements, so X GENERATES Eq(" + n + ")");
    }
}

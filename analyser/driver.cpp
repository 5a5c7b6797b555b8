#include "driver.h"

#include <string>
#include <sys/stat.h>

#include "console.h"
#include "generation.h"
#include "list_engine.h"
#include "dialogue_list.h"

std::FILE* askSizeAndOpen(const AnalyserVariant& variant) {
    writeLine("");
    writeLine(variant.banner);
    writeLine("  Topic/purpose:  4-element generating sets of Eq(n).");
    writePrompt("What is n (the size of the base set) ? ");
    const std::int32_t n = readInteger();
    if (n < kMinN || n > kMaxN) {
        writeLine("     Error! Only 3<n<10 is allowed. The program halts after <enter>");
        waitForEnter();
        endDialogue(0);
    }
    // n is 4..9 here, so the name is one of 4.txt .. 9.txt in this folder.
    const std::string name = std::to_string(n) + ".txt";
    std::FILE* file = std::fopen(name.c_str(), "rb");
    struct stat info {};
    if (file != nullptr && (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode))) {
        // A folder of that name opens on this system but holds no list.
        std::fclose(file);
        file = nullptr;
    }
    if (file == nullptr) {
        writeLine("");
        writeLine("            ERROR!");
        writeLine("");
        writeLine("   IMPORTANT: 1.txt, ..., 9.txt should be perfect and");
        writeLine("   they should be in the current folder!  If not so,");
        writeLine("   ten run partitions.exe in the current folder ");
        writeLine("   to create these auxiliary files.");
        writeLine("");
        writeLine("Now the program will halt after <enter>");
        waitForEnter();
        endDialogue(0);
    }
    return file;
}

char chooseMode() {
    char choice = 0;
    while (choice != 'a' && choice != 'b') {
        writeLine("Type \"a\" or \"b\" (followed by <enter>) to choose from:");
        writeLine("(a) does a given 4-element set X of partitions generate Eq(n) or");
        writeLine("(b) is there a 4-element horizontal generating set of a given height?");
        const std::string line = readLine();
        if (line.find_first_of("aA") != std::string::npos) choice = 'a';
        if (line.find_first_of("bB") != std::string::npos) choice = 'b';
    }
    return choice;
}

void loadListOrStop(std::FILE* file) {
    const ListLoadOutcome outcome = loadPartitionList(partitionList, file);
    // A list file that cannot be read or closed is a failure of the system,
    // not of the file's contents: no dialogue message, status 217.
    if (outcome == ListLoadOutcome::unreadable || outcome == ListLoadOutcome::unclosable) {
        uncheckedFailure(listLoadMessage(outcome));
    }
    // Once the whole file has been read the dialogue shows an empty line, also
    // before the message for a file that is read to its end but is no list.
    if (outcome == ListLoadOutcome::ok || outcome == ListLoadOutcome::notAList) writeLine("");
    if (outcome != ListLoadOutcome::ok) fatalError(listLoadMessage(outcome));
}

void runAnalyser(const AnalyserVariant& variant) {
    loadListOrStop(askSizeAndOpen(variant));
    // The engine's view of the list, built once for whichever question
    // comes; static, as it lives until the program ends.
    static ListEngine engine;
    buildListEngine(engine);
    if (chooseMode() == 'a') {
        runGenerationTest(engine);
    } else {
        runHorizontalQuestion(variant.tableOffer, engine);
    }
    writePrompt("   Hit <enter> to abandon.");
    waitForEnter();
    endDialogue(0);
}

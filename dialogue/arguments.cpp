/*
 * Answers a command line in place of the dialogue, or returns at once when there is none. Each
 * branch relies on endDialogue not returning: otherwise --help would run on into the usage lines.
 */
#include "arguments.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "console.h"

void handleProgramArguments(int argc, char** argv, const ProgramInfo& info) {
    if (argc <= 1) return;
    const std::string_view argument = argv[1];
    // The count is part of the test, so "--help" followed by another word gets the usage lines.
    if (argc == 2 && (argument == "--help" || argument == "-h")) {
        writeText(info.about);
        writeText(info.details);
        writeText("Exit status 2: a wrong command-line argument.\n"
                  "For scripted use of the analysers, see quartex-batch.\n");
        endDialogue(0);
    }
    if (argc == 2 && argument == "--version") {
        writeLine(std::string(info.name) + " version " + info.version);
        endDialogue(0);
    }
    // The console belongs to the dialogue; a wrong command line is reported
    // beside it, on standard error.
    std::fprintf(stderr, "usage: %s [--help | --version]\n%s takes its answers as typed lines; see --help\n",
                 info.name, info.name);
    endDialogue(kUsageStatus);
}

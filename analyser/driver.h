// The analyser's driver: the whole dialogue of one run, from the banner to
// the final wait for Enter. quartex and quartex-slim differ only in the
// banner and in whether question (b) offers the operation table.
#pragma once

#include <cstdio>

#include "search.h"

struct AnalyserVariant {
    const char* banner;    // the second line of the dialogue
    TableOffer tableOffer; // nullptr: no operation table
};

// Asks n (refusing sizes outside 4..9) and opens n.txt from the current
// folder, printing the advice to run partitions when it cannot be opened.
// Returns the open file; every other outcome ends the program.
std::FILE* askSizeAndOpen(const AnalyserVariant& variant);

// Loads the partition list from the open file and closes it. A file that is
// no list ends the program through fatalError with the loader's message.
void loadListOrStop(std::FILE* file);

// Shows the menu until a line holds a/A or b/B (b wins) and returns 'a' or 'b'.
char chooseMode();

// Runs the analyser's dialogue once and ends the program.
[[noreturn]] void runAnalyser(const AnalyserVariant& variant);

// The analyser's driver: the whole dialogue of one run, from the banner to
// the final wait for Enter. quartex and quartex-slim differ only in the
// banner and in whether question (b) offers the operation table.
#pragma once

#include <cstdio>

#include "search.h"

// The part of --help that quartex and quartex-slim share.
inline constexpr const char* kAnalyserHelp =
    "It asks its questions on the console and takes the answers as typed lines:\n"
    "n, then (a) whether four typed partitions generate Eq(n), or (b) whether\n"
    "Eq(n) has a 4-element generating set of partitions of one given height\n"
    "(quartex offers an operation table of all joins and meets for n up to 8).\n"
    "It reads the list file n.txt from the current folder (written by partitions)\n"
    "and writes no file. It takes no other command-line arguments.\n"
    "Exit status 0: the dialogue ended, also on an error it reports itself.\n"
    "Exit status 217: a console or file operation failed, the input ended at a\n"
    "  question or an answer was not a number; the report is on standard error.\n";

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

// Command-line arguments of the dialogue programs.
//
// The dialogue programs take their answers as typed lines. The command line
// only asks a program what it is (--help) or which version it is (--version);
// without arguments a program runs its dialogue.
#pragma once

// What a program says about itself on the command line.
struct ProgramInfo {
    const char* name;     // "quartex"
    const char* version;  // the date of its banner, "August 20, 2024"
    const char* about;    // what it does: whole lines, each ending in a line feed
    const char* details;  // what it reads and writes, its exit statuses: whole lines
};

#include "usage_status.h"  // kUsageStatus, for a command line the program does not take

// Handles the command line before the program reads or writes anything else,
// and returns only when there is no argument. "--help" or "-h" writes the
// help text (about, details, then the lines every program shares: status 2
// and the pointer to quartex-batch), "--version" the line NAME + " version " + VERSION, both on
// standard output, and the dialogue ends with status 0 (endDialogue). Any
// other argument, or more than one, writes the usage lines on standard error
// and ends the dialogue with status 2. None of this reads standard input or
// touches a file.
void handleProgramArguments(int argc, char** argv, const ProgramInfo& info);

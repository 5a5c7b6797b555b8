// quartex-batch's generates by the list-free path (free_set.h answers each
// set): which options ask for it, and the command.
#pragma once

#include "commands.h"

// Whether the options ask for the list-free path.
bool usesFreePath(const GenerationOptions& options);

// Question (a) for one set or every set of a file by the list-free path;
// the exit status as runGenerationCommand's.
int runFreeGenerationCommand(const GenerationOptions& options);

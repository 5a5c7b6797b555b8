// quartex-batch's side of one height (height_run.h): the hooks that show
// its phases, progress and checkpoint warnings on standard error, and the
// message and exit status of a height that gives no record.
#pragma once

#include <string>

#include "height_run.h"
#include "progress.h"

// What the hooks of one height look after.
struct ShownHeight {
    Progress progress{};
    ProgressStyle style;             // none: nothing but warnings and the line of a resumed run
    bool quiet;                      // no line of a resumed run
    bool count;                      // a count: its lines say "counting", its progress shares this run's candidates
    const std::string* checkpoint;   // the checkpoint's name, for the line of a resumed run
};

// Hooks that show the height on standard error, stop at the signal flag
// (interrupt.h) and search by runSearch (the engine, or the MPI workers).
// Reads and writes shown while the height runs.
HeightHooks shownHooks(ShownHeight& shown);

// Says the message of a refused or failed height on standard error and
// returns its exit status (status.h): a refused checkpoint is the user's,
// anything else this program's fault.
int heightFault(HeightEnd end, const std::string& message);

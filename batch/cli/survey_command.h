// quartex-batch survey N: the survey of runs/survey_run.h with its records
// on standard output and its messages and progress on standard error.
#pragma once

#include "survey_run.h"

// Runs the survey of options on the list of options.n, stopped by the
// signal flag (interrupt.h); takes the checkpoint's lock. Returns the exit
// status (status.h).
int runSurveyCommand(const SurveyOptions& options);

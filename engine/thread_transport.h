// The transport of the unit scheduler (unit_scheduler.h) to worker threads
// of this process: each thread keeps one Worker (decision.h) for the whole
// search, takes its units from an inbox of its own and leaves its answers in
// one queue that the scheduler, on the calling thread, reads.
#pragma once

#include "decision.h"
#include "engine.h"

// Runs request (runSearchEngine's contract; its start and end already
// checked) on threads worker threads that decide units with context, whose
// view is the view of request.layer that request.prepared holds (so that the
// scheduler's tally of a count reads the same view). Returns runSearchEngine's
// outcome with every thread joined. Writes context.firstFound, the cancel
// line of the units: a task whose first candidate number is past it is
// abandoned.
SearchOutcome scheduleOnThreads(const SearchRequest& request, SearchContext& context, int threads);

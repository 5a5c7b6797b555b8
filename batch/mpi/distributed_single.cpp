// The build without MPI: one process, which searches with the engine.
#include "distributed.h"

void initDistributed(int&, char**&) {}

void finishDistributed() {}

int processRank() { return 0; }

int processCount() { return 1; }

std::string distributedDescription() { return "without MPI"; }

// No other rank adds threads, so the caller's own count is the total.
int workerThreads(int ownThreads) { return ownThreads; }

// The engine gets the whole request in this process, so no units or cancels are sent.
SearchOutcome runDistributedSearch(const SearchRequest& request) { return runSearchEngine(request); }

void reportUnitTimes(bool) {}

void joinWorkers(int) {}

void releaseWorkers() {}

// Rank 0 is the sole process and sends no units, so this returns at once.
int serveSearchUnits(const BatchList&, int) { return 0; }

std::string messagePrefix() { return "quartex-batch: "; }

// One search across several processes, started by an MPI launcher (mpirun,
// srun): rank 0 runs the program as a single process would and hands out
// work units, consecutive ranges [from, to) of the candidate order; the other
// ranks, the workers, decide the units with the threaded engine and send back
// what the engine reports. Rank 0 commits the units in candidate order, so
// the record is the one a single process gives.
//
// All message passing lives in distributed_mpi.cpp; a build without MPI
// compiles distributed_single.cpp instead, where there is one process and a
// search is the engine's. The rest of quartex-batch is the same for both.
#pragma once

#include <string>

#include "engine.h"
#include "memory_list.h"

// Starts MPI when a launcher started the program (and the build has MPI),
// with the interrupt handlers installed first (interrupt.h); otherwise the
// program is one process and nothing is started. On ranks > 0 standard
// output goes to /dev/null: only rank 0 writes records.
void initDistributed(int& argc, char**& argv);

// Ends MPI, when it was started, after rank 0 has released the workers
// (joinWorkers). Every rank calls it before it returns from main.
void finishDistributed();

// This process's rank (0 for a single process) and the number of processes.
int processRank();
int processCount();

// "with MPI (Open MPI 4.1)" or "without MPI", for --version.
std::string distributedDescription();

// Rank 0 of several processes: the worker threads of all workers together,
// from each worker's greeting; the first call waits for the greetings. A
// single process: its own threads.
int workerThreads(int ownThreads);

// Exactly the engine's contract (engine.h), run by the workers: the same
// request (start, end, stop flag, onCommit on the calling thread with the
// rejects in candidate order and a tick about every 0.1 s) and the same
// outcome. Rank 0 only; needs processCount() > 1, and request.lattice and
// request.layer (the list and layer every process builds alike).
SearchOutcome runDistributedSearch(const SearchRequest& request);

// The engine on this process, or the workers when there are several.
inline SearchOutcome runSearch(const SearchRequest& request) {
    return processCount() > 1 ? runDistributedSearch(request) : runSearchEngine(request);
}

// Rank 0: after each distributed search, a summary of its work units on
// standard error (the unit times, the workers' busy share, the messages'
// share) when on is true.
void reportUnitTimes(bool on);

// Every rank, as a command that the workers serve (search, count) starts,
// before any work: a worker greets rank 0 with its threads (so that rank 0
// learns them without waiting for the worker's list); from then on rank 0
// releases the workers in finishDistributed, if not before, and a worker
// not yet released answers rank 0's units there, as stopped, until it is.
void joinWorkers(int threads);

// Rank 0: no more searches come; the workers return from serveSearchUnits.
// The second and later calls do nothing.
void releaseWorkers();

// Ranks > 0: decides the units rank 0 sends, each on threads worker
// threads, until rank 0 releases it (greeting rank 0 first, unless
// joinWorkers did). Prints nothing on standard output; errors on standard
// error with its rank. Returns the exit status: 0, or that of SIGINT or
// SIGTERM when one came.
int serveSearchUnits(const BatchList& list, int threads);

// The beginning of every message on standard error: "quartex-batch: " for
// rank 0 or a single process, "quartex-batch (rank R): " for a worker.
std::string messagePrefix();

// The three commands of quartex-batch. Each returns the program's exit
// status (status.h); records go to standard output, everything else to
// standard error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "records.h"
#include "set_input.h"

struct SearchOptions {
    std::int32_t n;
    std::vector<std::int32_t> heights;  // in the order asked
    int threads;                        // at least 1
    RecordFormat format;
    bool quiet;                         // no progress on standard error
    std::string checkpoint;             // "" for none; else the file to resume from and keep up to date
    double checkpointEvery;             // seconds between checkpoints
    bool unitTimes;                     // with several processes: a summary of the work units per height
};

struct GenerationOptions {
    std::int32_t n;
    std::vector<std::string> partitions;  // four, unless setsFile is given
    std::string setsFile;                 // "" for none, "-" for standard input
    RecordFormat format;
};

struct ListOptions {
    std::int32_t n;
    RecordFormat format;
};

// Question (b) for each height in turn. With several processes, rank 0
// runs the heights and the other ranks serve it their work units.
int runSearchCommand(const SearchOptions& options);
// Question (a) for one set or for every set of a file.
int runGenerationCommand(const GenerationOptions& options);
// The partition list of {1,...,n}, rank by rank.
int runListCommand(const ListOptions& options);

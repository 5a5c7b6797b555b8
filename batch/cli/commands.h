// The three commands of quartex-batch. Each returns the program's exit
// status (status.h); records go to standard output, everything else to
// standard error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "draw.h"
#include "engine.h"
#include "profile_search.h"
#include "records.h"
#include "wide_word.h"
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
    std::string drawFile;               // "" for none; else the picture of each set found (draw.h)
    std::string certificate;            // "" for none; else the certificate file of each YES (one per height)
    // The share of the rejected candidates decided again by the plain
    // closure (audit.h), 0 or kSmallestAuditShare to 1; below 0: the rule of
    // a checkpoint resumed, else defaultAuditRule(n).
    double audit = -1.0;
    // Tests only: a wrong shortcut for the audit to catch (engine.h).
    ExtraRule extraRule = nullptr;
    const void* extraRuleContext = nullptr;
    Notation notation = Notation::list;  // of the records' set and the certificates' comments
    DrawStyle picture{};                 // of the --draw files
    // A height profile (--heights, --blocks, or --height H with a
    // constraint): searched in its own candidate order (profile_search.h)
    // with the shape's fields in the record; heights then holds profile's
    // least height alone.
    bool profileAsked = false;
    Profile profile{};
    ProfileConstraint constraint = ProfileConstraint::none;
    std::string containing{};            // --containing P as given; "" for none
};

struct CountOptions {
    std::int32_t n;
    std::vector<std::int32_t> heights;  // in the order asked
    int threads;                        // at least 1
    RecordFormat format;
    bool quiet;                         // no progress on standard error
    std::string listOrbits;             // "" for none; else the file of one representative per orbit
    std::string checkpoint;             // "" for none; else the file to resume from and keep up to date
    double checkpointEvery;             // seconds between checkpoints
    Notation notation = Notation::list;  // of the records' first and the --list-orbits file
    // A height profile (--heights, --blocks): counted in its own order, the
    // record with its heights; or every profile of n (--all), with a total.
    bool profileAsked = false;
    Profile profile{};
    bool all = false;
};

struct GenerationOptions {
    std::int32_t n;
    std::vector<std::string> partitions;  // four, unless setsFile is given
    std::string setsFile;                 // "" for none, "-" for standard input
    RecordFormat format;
    std::string drawFile;                 // "" for none; else the picture of the set (four partitions only)
    std::string certificate;              // "" for none; else the certificate file of each YES (FILE.sK for the sets of --sets)
    bool standardInputClosed = false;     // descriptor 0 was closed when the program started (now /dev/null)
    Notation notation = Notation::list;   // of the records' set and the certificates' comments
    DrawStyle picture{};                  // of the --draw file
    // The list-free path (free_command.h): asked for by --free, by N > 13,
    // or by any of its budgets and its witness file.
    bool free = false;
    double seconds = 0;                   // the time budget of each set; 0 for none
    std::int64_t memory = std::int64_t{4} << 30;  // the closure's bytes for each set
    bool memoryGiven = false;
    std::string witness;                  // "" for none; else the witness file of each NO (FILE.sK for --sets)
};

struct ListOptions {
    std::int32_t n;
    RecordFormat format;
    Notation notation = Notation::list;  // of the partition field
};

struct DrawOptions {
    std::int32_t n;
    std::vector<std::string> partitions;  // four
    std::string format;                   // "tikz", "svg", or "" for the extension of output (else tikz)
    std::string output;                   // "" for standard output
    DrawStyle style{};                    // the captions' notation and the layout
};

// Question (b) for each height in turn. With several processes, rank 0
// runs the heights and the other ranks serve it their work units.
int runSearchCommand(const SearchOptions& options);
// Every generating set of each height counted, as sets and as orbits.
int runCountCommand(const CountOptions& options);
// Question (a) for one set or for every set of a file.
int runGenerationCommand(const GenerationOptions& options);
// The partition list of {1,...,n}, rank by rank.
int runListCommand(const ListOptions& options);
// The picture of four partitions (draw.h) on standard output or in a file.
int runDrawCommand(const DrawOptions& options);

// The picture of one set found or given (--draw of search and generates)
// in the file at path, in the format of its extension and the given style;
// false after a message on standard error when the file cannot be written.
bool drawSetToFile(const std::string& path, std::int32_t n, const WideWord* set, const DrawStyle& style);

// One height of a search or of a count, from the checkpoint it resumes from
// to the record and the checkpoint of its end: the one flow that both front
// ends (quartex-batch and the Python module) run, so that they cannot give
// different records or leave different checkpoints for the same height.
//
// A procedure here prints nothing and never ends the process. What a front
// end shows (phases, progress, warnings) it shows from the hooks; what it
// answers (a record, a message and exit status, a value or an exception) it
// makes from the result's end state. The certificate and the picture of a
// YES are the front end's: quartex-batch writes files, the module returns
// text.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine.h"
#include "profile_search.h"
#include "memory_list.h"
#include "partition_text.h"
#include "records.h"

// The phases of one height, each told to the hooks as it begins (the
// module's phase callable waits there, so that a stop asked for at a phase
// comes before its work).
enum class HeightPhase {
    layer,      // the layer is about to be ordered
    ready,      // the layer ordered and the checkpoint read (facts.resumed, facts.decidedBefore)
    search,     // the engine is about to start (not for a finished checkpoint)
    searching,  // the engine's first commit: the layer's view is prepared
    searched,   // the engine has returned (or was not needed)
    check,      // the independent check of a found set, or the count's audit
};

// What a hook is told with a phase.
struct HeightFacts {
    HeightPhase phase;
    std::int32_t n;
    std::int32_t h;
    std::int64_t layerSize;      // partitions of the layer (0 before it is ordered)
    std::int64_t listSize;       // partitions of the list
    WideCount candidates;        // of the layer (0 before it is ordered)
    WideCount decidedBefore;     // candidates decided by the runs before this one
    bool resumed;                // a checkpoint was read
    WideCount trial;             // check of a search: the trial number of the set found
    // A height profile's heights ("1,2,2,3"), "" for one height; then h is
    // its least height and layerSize 0.
    std::string shape{};
};

// A height profile in the settings of a search or a count (profile.h): four
// equal heights without a constraint are searched as that one height, with
// the shape's fields in the record; every other profile in its own order
// (profile_search.h).
struct ProfileSettings {
    Profile profile{};
    ProfileConstraint constraint = ProfileConstraint::none;
    Rank containing = 0;  // --containing: P's rank, else 0
};

// True when the profile is searched in its own order: mixed heights, or a
// constraint. Reads profile (nullptr: one height).
bool ownProfileOrder(const ProfileSettings* profile);

// The shape's record fields of a search of the profile (records.h); P's
// text (the list syntax) is the caller's.
ShapeFields profileShapeFields(const ProfileSettings& profile);

// The checkpoint file of one profile of a count --all: FILE with the tag
// ".pH1.H2.H3.H4" (taggedFileName: n5.checkpoint gives
// n5.p1.2.2.3.checkpoint, the names of results/count-all/).
std::string profileCheckpointFile(const std::string& file, const Profile& profile);

// The few things a height needs from its front end. The procedures call
// every hook on their own thread (the thread of the engine's commits).
struct HeightHooks {
    // The stop flag: the search, the audits and the independent check end
    // early when it is set. May be nullptr.
    const std::atomic<bool>* stop = nullptr;
    // The search itself: runSearchEngine on this process, or a transport
    // that spreads it over processes. Must not be nullptr.
    SearchOutcome (*search)(const SearchRequest& request) = nullptr;
    void* context = nullptr;  // handed to each hook below
    // Each phase as it begins; may be nullptr.
    void (*phase)(void* context, const HeightFacts& facts) = nullptr;
    // Candidates decided in order (by: how the rejected ones were decided),
    // after the audit took them; may be nullptr.
    void (*decided)(void* context, WideCount decided, const DecidedBy& by) = nullptr;
    // A checkpoint write failed (the previous file stays whole and the run
    // goes on); may be nullptr.
    void (*checkpointFailed)(void* context, const std::string& error) = nullptr;
};

// How a height ended.
enum class HeightEnd {
    answered,       // the record is an answer: YES, NO, or INTERRUPTED by the stop flag in the search
    checkStopped,   // a set was found but the stop came during its check: INTERRUPTED with the set, no answer
    refused,        // the checkpoint is refused or damaged (message; it is left as it is)
    internalError,  // a fault of this program (message): no answer
    orbitsUnwritten,  // count only: the orbit list could not be written
};

struct SearchHeightSettings {
    std::int32_t h;
    int threads;              // the engine's, in the request (0: one per hardware thread)
    int recordThreads;        // what the record says (all workers' together across processes)
    std::string checkpoint;   // "" for none
    double checkpointEvery;   // seconds between checkpoint writes
    // The share of rejected candidates decided again (audit.h); below 0:
    // the rule of a checkpoint resumed, else defaultAuditRule(n).
    double audit = -1.0;
    bool certificateAsked = false;  // the record's certificate fields are written
    // Tests only: a wrong shortcut for the audit to catch (engine.h).
    ExtraRule extraRule = nullptr;
    const void* extraRuleContext = nullptr;
    // A height profile (nullptr: the height h): a mixed one, or one with a
    // constraint, is searched in its own order, on the threads of this
    // process, without an audit.
    const ProfileSettings* profile = nullptr;
};

struct SearchHeightResult {
    HeightEnd end;
    SearchRecord record;      // complete for answered and checkStopped
    std::string message;      // refused, internalError: one line without the program's prefix
    // The rejected count of the checkpoint as the file holds it (-1: no
    // file), and whether the latest write held, for the stop message.
    WideCount writtenRejected = -1;
    bool lastWriteHeld = false;
};

// Question (b) for height settings.h of list: the checkpoint read and
// fitted, the search by hooks.search with its audit, the independent check
// of a found set, and the checkpoint of the end (a finished one, which gives
// its record again exactly, is not rewritten). Reads the list and the
// checkpoint file; writes the checkpoint file and the result.
SearchHeightResult runSearchHeight(const BatchList& list, const SearchHeightSettings& settings,
                                   const HeightHooks& hooks);

struct CountHeightSettings {
    std::int32_t h;
    int threads;
    int recordThreads;
    std::string checkpoint;   // "" for none
    double checkpointEvery;
    // The file of one representative per orbit (already open), or nullptr;
    // its lines in notation.
    std::FILE* orbitFile = nullptr;
    Notation notation = Notation::list;
    // A profile with mixed heights (nullptr: the height h), counted in its
    // own order without the orbit file.
    const ProfileSettings* profile = nullptr;
};

struct CountHeightResult {
    HeightEnd end;
    CountRecord record;       // complete for answered
    std::string message;
    WideCount writtenDecided = -1;     // as SearchHeightResult::writtenRejected
    bool lastWriteHeld = false;
};

// Every generating set of height settings.h counted, resumed from the
// checkpoint (whose first set is closed again first), with the count's
// audit and the independent check of the first set. Reads the list and the
// checkpoint file; writes the checkpoint, the orbit file and the result.
CountHeightResult runCountHeight(const BatchList& list, const CountHeightSettings& settings,
                                 const HeightHooks& hooks);

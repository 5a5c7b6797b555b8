// Checkpoints of a long search: a small text file that says how far the
// search of one height has come, so that a run killed at any moment resumes
// where the file says and ends with the record of an uninterrupted run.
//
// The file is replaced atomically (file_replace.h: a new file beside it of
// the writing process's own, flushed to disk, renamed over the old one), so
// a kill or a power loss leaves the previous checkpoint whole. Its last line is a checksum of all lines before it; a
// file that is truncated, altered, of another format, or written for another
// n, height or layer is refused, never trusted.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "audit_rule.h"
#include "decided_by.h"
#include "engine.h"
#include "engine_lattice.h"
#include "file_replace.h"
#include "memory_list.h"

// Format 2 adds how the candidates were decided (decided_by); format 1
// files, without it, are still read, their candidates as decided by an
// earlier run. Format 3 adds the candidates the audit decided again
// (audited); in files of formats 1 and 2 it is 0, as their runs had no
// audit. Format 4 adds the rule of the audit's sample (audit), which a
// resumed run keeps; files of formats 1 to 3 were sampled at the share that
// was then the default at n (formerDefaultAuditRule, audit.h).
inline constexpr int kCheckpointFormat = 4;
inline constexpr int kOldestCheckpointFormat = 1;

// The first lines of the two kinds of checkpoint, so that each command can
// tell the other's file from a damaged one of its own.
inline constexpr const char* kSearchCheckpointMagic = "quartex-batch checkpoint";
inline constexpr const char* kCountCheckpointMagic = "quartex-batch count checkpoint";

struct Checkpoint {
    std::int32_t n;
    std::int32_t h;
    std::uint64_t layerChecksum;  // of the prepared layer (layerChecksum below)
    SearchPoint point;            // every candidate before it is decided
    WideCount rejected;           // candidates rejected in order so far (past 64 bits at n = 13)
    bool found;                   // a generating set was found: position holds it
    std::int32_t position[4];
    double seconds;               // search time spent by all runs so far
    DecidedBy decidedBy;          // rejected, split by rule; from a format 1 file all ruleEarlierRun
    WideCount audited = 0;        // rejected candidates the audit of all runs so far decided again (audit.h)
    AuditRule audit{false, 0.0};  // the rule of the sample, from the first run on (share 0: none)
    bool auditKept = false;       // read: the file names its rule (format 4); else audit is the former default
};

// The counts of a checkpoint are summed by addChecked and multiplyChecked
// (wide_count.h), so that a crafted file whose counts overflow is refused.

// The largest search or count time a checkpoint may hold, in seconds (some
// 30000 years): a larger one is damage, and would print as hundreds of
// digits.
inline constexpr double kLargestCheckpointSeconds = 1e12;

// A checksum of the layer as the search walks it: n, h, the numbers of
// partitions and of representatives, and the words of its partitions in
// layer order. Independent of ranks, threads and processes.
std::uint64_t layerChecksum(const BatchList& list, std::int32_t h, const EngineLayer& layer);

// The first lines of both kinds of checkpoint: the magic line, the format,
// n, h and the layer's checksum. Writes body.
void writeCheckpointHeader(std::ostream& body, const char* magic, int format, std::int32_t n, std::int32_t h,
                           std::uint64_t layer);

// What tells one kind of checkpoint from the other and from other files.
struct CheckpointKind {
    const char* magic;       // its first line
    const char* otherMagic;  // the other kind's
    const char* name;        // in the message of another format ("checkpoint", "count checkpoint")
    int oldest, newest;      // the formats this program reads
    const char* ofTheOther;  // the reason for a file of the other kind
    const char* notOne;      // the reason for any other file
};

// True when text starts as a checkpoint of kind, of a format this program
// reads (checked before the checksum: a later format may sum its lines
// differently); else false with reason set.
bool checkpointKindHolds(const std::string& text, const CheckpointKind& kind, std::string& reason);

// True when a checkpoint of n, h and layerSum belongs to height of list
// with the given layer; else false with the reason both commands give.
bool checkpointFitsLayer(std::int32_t n, std::int32_t h, std::uint64_t layerSum, const BatchList& list,
                         std::int32_t height, const EngineLayer& layer, std::string& reason);

// The text of the file, checksum line included.
std::string checkpointText(const Checkpoint& c);

// Reads the text of a file. False with reason set (naming the field at
// fault) when it is not a whole, unaltered checkpoint of a format this
// program reads, or a field is outside its range: a count below 0, decided_by
// counts that do not add up to the rejected count (summed without
// overflow), audited beyond rejected, seconds past
// kLargestCheckpointSeconds, an audit rule the sampler does not draw from.
bool parseCheckpoint(const std::string& text, Checkpoint& c, std::string& reason);

// True when the point of c stands for its rejected count, so that c may be
// written while a search runs. The commit of the task that found the set
// (i, j, k, l) comes with the point (i, j, k) and the rejects up to l - 1 of
// its row, a count no point stands for: a checkpoint written from it would
// be refused as damaged. The checkpoint of a found set is written once the
// search has ended, with the set. Reads c's point and count and the layer.
bool pointHoldsRejected(const Checkpoint& c, const EngineLayer& layer);

// False with reason set when the checkpoint does not belong to the search of
// height h of the list's n with the given layer, or does not describe a
// state that search can reach (a point outside the layer, a rejected count
// that does not match the point, a found set that is not a candidate).
bool checkpointFitsSearch(const Checkpoint& c, const BatchList& list, std::int32_t h, const EngineLayer& layer,
                          std::string& reason);

// Reads and parses the file at path: missing when there is no such file,
// refused (reason set) when it cannot be read or parsed.
CheckpointFile readCheckpointFile(const std::string& path, Checkpoint& c, std::string& reason);

// Replaces the file at path by the checkpoint (replaceFileAtomically).
bool writeCheckpointFile(const std::string& path, const Checkpoint& c, std::string& error);

// lockCheckpoint with the one-line refusal both commands give: "" when the
// lock is taken, else the message (without the program's prefix). The lock
// is held until the program ends.
std::string checkpointLockFault(const std::string& path);

// The same, for a caller that ends its run before the program ends (the
// Python module): the lock's descriptor goes to held, to be closed when the
// run ends; -1 when the lock was refused.
std::string checkpointLockFault(const std::string& path, int& held);

// The checkpoint that the search of height h of list, on its ordered layer,
// resumes from, read from the file at path: missing (the search starts at
// the beginning), read (saved holds it, and it fits the search), or refused
// with refusal set to the one-line message of both front ends (without the
// program's prefix). Reads the file; writes saved and refusal.
CheckpointFile readSearchCheckpoint(const std::string& path, const BatchList& list, std::int32_t h,
                                    const EngineLayer& layer, Checkpoint& saved, std::string& refusal);

// True when c was written at the end of its search: a set found, or every
// candidate decided. Such a checkpoint gives its record again exactly,
// seconds included, and is not rewritten.
bool checkpointFinished(const Checkpoint& c, const EngineLayer& layer);

// Brings c to the end of a search with the given outcome: the point to
// resume from (the end of the layer for none, the found set's point and
// members for found, the last point committed for stopped), the rejected
// candidates and their split by rule, and the audited ones of all runs.
// The seconds are the writer's. Reads the layer; writes c.
void settleCheckpoint(Checkpoint& c, const SearchOutcome& outcome, const EngineLayer& layer, WideCount audited);

// What the message of a stopped run says of its checkpoint, "" without one
// (asked false): where the next run resumes. lastWriteHeld tells whether the
// write at the stop succeeded; written is the count of decided candidates
// in the file as last written (by this run or, when it wrote none, the run
// it resumed from), or -1 when no checkpoint was ever written. A full disk
// or a removed folder must not leave the claim that the place is kept.
std::string checkpointStopNote(bool asked, bool lastWriteHeld, WideCount written);

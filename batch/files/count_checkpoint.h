// Checkpoints of a long count: how far the count of one height has come and
// everything it has counted so far, so that a run killed at any moment
// resumes where the file says and ends with the record of an uninterrupted
// run. The file is written, checked and locked as a search's checkpoint is
// (checkpoint.h), with a first line of its own: neither command takes the
// other's file.
#pragma once

#include <cstdint>
#include <string>

#include "checkpoint.h"
#include "counting.h"
#include "engine_lattice.h"
#include "memory_list.h"
#include "search_point.h"

inline constexpr int kCountCheckpointFormat = 1;

struct CountCheckpoint {
    std::int32_t n;
    std::int32_t h;
    std::uint64_t layerChecksum;  // of the counted layer (layerChecksum of checkpoint.h)
    SearchPoint point;            // every candidate before it is decided
    WideCount decided;            // candidates decided in order so far
    double seconds;               // count time spent by all runs so far
    CountTally tally;             // the orbits counted before the point
};

// The text of the file, checksum line included: the counts of the tally
// line by line (the orbits of each stabiliser order, of each combination of
// types), so that a reader can see how far a count has come.
std::string countCheckpointText(const CountCheckpoint& c);

// Reads the text of a file. False with reason set when it is not a whole,
// unaltered count checkpoint of this format, or when its counts do not
// agree with each other (the orbits by stabiliser and by type each add up
// to orbits, the orbit sizes to sets).
bool parseCountCheckpoint(const std::string& text, CountCheckpoint& c, std::string& reason);

// False with reason set when the checkpoint does not belong to the count of
// height h of the list's n with the given layer, or does not describe a
// state that count can reach (a point outside the layer, a decided count
// that does not match it, types that are not representatives of the layer,
// a first set that is not a candidate before the point).
bool countCheckpointFits(const CountCheckpoint& c, const BatchList& list, std::int32_t h, const EngineLayer& layer,
                         std::string& reason);

// Reads and parses the file at path: missing, read, or refused with reason set.
CheckpointFile readCountCheckpointFile(const std::string& path, CountCheckpoint& c, std::string& reason);

// Replaces the file at path by the checkpoint (replaceFileAtomically).
bool writeCountCheckpointFile(const std::string& path, const CountCheckpoint& c, std::string& error);

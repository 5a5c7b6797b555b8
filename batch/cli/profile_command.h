// search and count of one height profile (profile.h, profile_search.h) for
// quartex-batch: the run with its progress line and checkpoint, the
// independent check of a set found, the certificate and the record.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>

#include "commands.h"
#include "memory_list.h"
#include "progress.h"
#include "records.h"

// The shape's record fields of a search (records.h).
ShapeFields searchShapeFields(const SearchOptions& options, const Profile& profile);

// Question (b) for the profile of options (a mixed profile, or any
// profile with a constraint): the search, resumed from options.checkpoint
// when present, its record and the checkpoint of the end. Reads the list;
// returns the exit status. headerWritten as searchOneHeight's.
int searchOneProfile(const SearchOptions& options, const BatchList& list, int threads, ProgressStyle style,
                     bool& headerWritten);

// The count of one profile with mixed heights: every generating set of it,
// each orbit counted at its least image (profile_search.h). checkpoint: ""
// or the file to resume from and keep. The record goes out (after the
// header unless headerWritten) and into written. Returns the exit status.
int countOneProfile(const CountOptions& options, const BatchList& list, const Profile& profile,
                    const std::string& checkpoint, int threads, bool& headerWritten, CountRecord& written);

// The checkpoint file of one profile of a count --all: FILE with
// ".pH1.H2.H3.H4" before its extension.
std::string profileCheckpointFile(const std::string& file, const Profile& profile);

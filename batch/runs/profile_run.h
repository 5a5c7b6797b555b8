// The search and the count of a height profile in its own order, as
// runSearchHeight and runCountHeight (height_run.h) run them when their
// settings hold a profile that ownProfileOrder says is searched so.
#pragma once

#include <cstdint>
#include <map>

#include "height_run.h"

// Question (b) for settings.profile (not nullptr): the checkpoint of the
// profile read and fitted, the search (profile_search.h), the independent
// check of a found set, the checkpoint of the end. Reads the list and the
// checkpoint file; writes the checkpoint file and the result.
SearchHeightResult runSearchProfile(const BatchList& list, const SearchHeightSettings& settings,
                                    const HeightHooks& hooks);

// Every generating set of settings.profile (mixed heights, no constraint)
// counted, each orbit at its least image, resumed from the checkpoint
// (whose first set is closed again first), with the first set checked
// independently. Reads the list and the checkpoint file; writes the
// checkpoint and the result.
CountHeightResult runCountProfile(const BatchList& list, const CountHeightSettings& settings,
                                  const HeightHooks& hooks);

// The total of count --all over the records of its profiles: the sets,
// orbits, candidates, decided candidates and seconds added up, the orbit
// sizes merged by size; heights "all", h 0, no first set and no types
// (a type table over every profile would mix sets of different shapes).
// Both front ends add each profile's record as it comes and write the
// total after the last.
struct CountAllTotal {
    CountRecord record{};
    std::map<std::int64_t, WideCount> sizes;  // orbit size -> orbits, over the profiles so far
    bool overflow = false;                       // sets or candidates left 64 bits
};

// Reads n and the record's threads. The total of no profile yet.
CountAllTotal startCountAll(std::int32_t n, int threads);

// Reads one profile's COMPLETE record. Writes the total.
void addToCountAll(CountAllTotal& total, const CountRecord& profile);

// Reads the total. Writes its record's status and orbit sizes. False when
// a sum left 64 bits (then the total is no answer).
bool finishCountAll(CountAllTotal& total);

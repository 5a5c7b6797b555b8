// The search and the count of a height profile in its own order, as
// runSearchHeight and runCountHeight (height_run.h) run them when their
// settings hold a profile that ownProfileOrder says is searched so.
#pragma once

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

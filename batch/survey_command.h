// quartex-batch survey N: for every height profile of Eq(N) (or those of a
// selection), whether a 4-element generating set of that profile exists,
// one record per profile (survey_record.h), resumable from a checkpoint.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "profile.h"
#include "records.h"

// Which profiles a survey decides.
enum class SurveySelection {
    all,          // every profile of heights 1..N-2
    width,        // those whose block counts differ by at most width
    consecutive,  // four consecutive block counts (k, k+1, k+2, k+3)
};

struct SurveyOptions {
    std::int32_t n = 0;
    SurveySelection selection = SurveySelection::all;
    std::int32_t width = 0;
    bool notAntichain = false;
    std::string containing;       // P as given, "" for none
    int threads = 1;
    RecordFormat format = RecordFormat::tsv;
    Notation notation = Notation::list;
    bool quiet = false;
    std::string checkpoint;       // "" for none
    double checkpointEvery = 60.0;
    std::string certificates;     // "" for none; else the folder of the YES certificates
};

// Reads: the selection, n and heightOfP (P's height with --containing, else
// 0). The profiles of the survey in the order of count --all (lexicographic
// in the heights): --not-antichain leaves out four equal heights (no two
// members comparable), --containing those without P's height.
std::vector<Profile> surveyProfiles(const SurveyOptions& options, std::int32_t heightOfP);

// Runs the survey; returns the exit status (status.h). Records on standard
// output, messages and progress on standard error.
int runSurveyCommand(const SurveyOptions& options);

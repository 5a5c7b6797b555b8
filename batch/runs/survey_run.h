// The survey of quartex-batch survey N and of the Python module: for every
// height profile of Eq(N) (or those of a selection), whether a 4-element
// generating set of that profile exists, one record per profile
// (survey_record.h), resumable from a checkpoint. It prints nothing, ends
// nothing and knows no MPI: the stop flag comes in, the records, the
// profiles and the warnings go out through a sink.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "memory_list.h"
#include "profile.h"
#include "records.h"
#include "survey_record.h"

// The largest N of a survey: its profiles of mixed heights keep the 64-bit
// order and counts of profile_search.h, which stop at n = 12.
inline constexpr std::int32_t kSurveyMaxN = 12;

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

// Where a survey's records go as they are decided (the command: standard
// output; the Python module: a list). begin is called once, after the
// checkpoint has been checked and before the first record; record with each
// record in order (false: the survey ends with outputFailure); profileStarts
// as each profile's search starts (may be nullptr); checkpointFailed when a
// checkpoint could not be written, the previous file kept whole and the
// survey going on (may be nullptr).
struct SurveySink {
    void* context;
    bool (*begin)(void* context, bool withCertificate);
    bool (*record)(void* context, const SurveyRecord& record);
    void (*profileStarts)(void* context, const Profile& profile, int index, int total);
    void (*checkpointFailed)(void* context, const std::string& error) = nullptr;
};

// How a survey ended.
enum class SurveyEnd {
    answered,            // every profile's record given
    stopped,             // stop raised: the last record INTERRUPTED, the checkpoint written
    refused,             // a fault of the question (P, the checkpoint): nothing given
    outputFailure,       // sink.record returned false
    certificateFailure,  // a certificate file could not be written (said on standard error)
    internalError,       // a fault of the program: no answer for the profile
};

// The survey of options on list (built for options.n), its search stopped
// when stop is raised (may be nullptr). Reads and writes the checkpoint and
// the certificates of options; gives the records to sink. message: why it
// was refused or stopped, or the internal error, without the program's
// prefix. The checkpoint's lock is the caller's to take.
SurveyEnd runSurvey(const SurveyOptions& options, const BatchList& list, const std::atomic<bool>* stop,
                    const SurveySink& sink, std::string& message);

// quartex-batch survey N: runSurvey (survey_run.h) with the command's sink,
// the checkpoint's lock and the exit statuses.
#include "survey_command.h"

#include <cstdio>
#include <memory>
#include <string>

#include "checkpoint.h"
#include "interrupt.h"
#include "memory_list.h"
#include "progress.h"
#include "records.h"
#include "status.h"
#include "survey_record.h"

namespace {

// Hands back the usage status with the message already printed, so a caller can refuse and leave
// in one return statement.
int refuseSurvey(const std::string& message) {
    std::fprintf(stderr, "quartex-batch: %s\n", message.c_str());
    return kUsageStatus;
}

// The command's sink: records on standard output, a line on standard error
// as each profile starts.
struct CommandSink {
    // Borrowed, not owned: the options must outlive the survey run that calls back with this sink.
    const SurveyOptions* options;
    ProgressStyle style;
};

// For a format other than TSV the test short-circuits to true: nothing is written, and the missing
// header does not count as a failed write.
bool writeHeader(void* context, bool withCertificate) {
    const CommandSink& out = *static_cast<const CommandSink*>(context);
    return out.options->format != RecordFormat::tsv || writeRecordLine(surveyHeader(withCertificate));
}

bool writeRecord(void* context, const SurveyRecord& record) {
    const CommandSink& out = *static_cast<const CommandSink*>(context);
    return writeRecordLine(formatSurveyRecord(record, out.options->format, out.options->notation));
}

// The index is printed unchanged, so 3 and 12 read "(3 of 12)".
void announceProfile(void* context, const Profile& profile, int index, int total) {
    const CommandSink& out = *static_cast<const CommandSink*>(context);
    announcePhase(out.style, "survey of n = " + std::to_string(profile.n) + ": profile " + profileText(profile) + " (" +
                                 std::to_string(index) + " of " + std::to_string(total) + ")");
}

// Returns nothing, so a failed checkpoint write cannot end the survey from here.
void warnCheckpointFailed(void*, const std::string& error) {
    std::fprintf(stderr, "quartex-batch: warning: the checkpoint was not written: %s\n", error.c_str());
}

}  // namespace

int runSurveyCommand(const SurveyOptions& options) {
    // The lock comes before the list, so a refused checkpoint costs no list building.
    if (!options.checkpoint.empty()) {
        const std::string fault = checkpointLockFault(options.checkpoint);
        if (!fault.empty()) return refuseSurvey(fault);
    }
    const auto list = std::make_unique<BatchList>();
    std::string listFault;
    // No stop flag is passed here, so a false return is reported as an internal error without
    // consulting stopRequested.
    if (!buildBatchList(options.n, *list, listFault)) {
        std::fprintf(stderr, "quartex-batch: internal error: the list of n = %d failed its check: %s\n", options.n,
                     listFault.c_str());
        return kInternalErrorStatus;
    }
    CommandSink out{&options, progressStyleFor(options.quiet)};
    // The address of out is the context that the callbacks cast back to CommandSink, so out must
    // live until runSurvey returns.
    const SurveySink sink{&out, writeHeader, writeRecord, announceProfile, warnCheckpointFailed};
    std::string message;
    const SurveyEnd end = runSurvey(options, *list, &stopRequested, sink, message);
    switch (end) {
        case SurveyEnd::answered: return kAnsweredStatus;
        case SurveyEnd::refused: return refuseSurvey(message);
        case SurveyEnd::stopped:
            std::fprintf(stderr, "quartex-batch: %s\n", message.c_str());
            return interruptedStatus();
        case SurveyEnd::outputFailure:
        // Both failures return without printing message here.
        case SurveyEnd::certificateFailure: return kOutputFailureStatus;
        // Leaves the switch for the shared internal error report below.
        case SurveyEnd::internalError: break;
    }
    std::fprintf(stderr, "quartex-batch: internal error: %s\n", message.c_str());
    return kInternalErrorStatus;
}


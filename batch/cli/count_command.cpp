// The count command: every generating 4-set of a height layer counted, as
// sets and as orbits under the permutations of {1,...,n}, by the engine's
// counting mode (counting.h), with the first set checked independently.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "checkpoint.h"
#include "commands.h"
#include "distributed.h"
#include "height_run.h"
#include "interrupt.h"
#include "memory_list.h"
#include "profile_run.h"
#include "progress.h"
#include "quoting.h"
#include "shown_height.h"
#include "status.h"

namespace {

// The count of one height (runCountHeight), then its record and the
// message of a stop. headerWritten as in search.
int countOneHeight(const CountOptions& options, const BatchList& list, std::int32_t h, int threads,
                   std::FILE* orbitFile, bool& headerWritten, CountRecord* written = nullptr,
                   const ProfileSettings* profile = nullptr) {
    ShownHeight shown{Progress{}, progressStyleFor(options.quiet), options.quiet, true, &options.checkpoint};
    CountHeightSettings settings{h, options.threads, threads, options.checkpoint, options.checkpointEvery,
                                 orbitFile, options.notation};
    settings.profile = profile;
    // What the messages call the run: its height, or its profile's heights.
    const std::string where = profile != nullptr ? "heights " + profileText(profile->profile) : "h = " + std::to_string(h);
    const CountHeightResult result = runCountHeight(list, settings, shownHooks(shown));
    if (result.end == HeightEnd::orbitsUnwritten) {
        std::fprintf(stderr, "quartex-batch: --list-orbits %s cannot be written\n", shownInput(options.listOrbits).c_str());
        return kOutputFailureStatus;
    }
    if (result.end != HeightEnd::answered) return heightFault(result.end, result.message);
    const CountRecord& record = result.record;
    if (options.format == RecordFormat::tsv && !headerWritten && !writeRecordLine(countHeader(record.shape.asked))) {
        return kOutputFailureStatus;
    }
    headerWritten = true;
    if (!writeRecordLine(formatRecord(record, options.format, options.notation))) return kOutputFailureStatus;
    if (written != nullptr) *written = record;
    if (std::string(record.status) == "INTERRUPTED") {
        std::fprintf(stderr, "quartex-batch: interrupted at n = %d %s after %s of %s candidates; the counts "
                             "cover the candidates decided%s\n",
                     options.n, where.c_str(), formatCount(record.decided).c_str(), formatCount(record.candidates).c_str(),
                     checkpointStopNote(!options.checkpoint.empty(), result.lastWriteHeld, result.writtenDecided).c_str());
        return interruptedStatus();
    }
    return kAnsweredStatus;
}

// count --heights (one profile) and count --all (every profile of n in the
// order of nextProfile, then the total). Four equal heights are counted as
// count --height counts them; every other profile in its own order, both
// by countOneHeight with the profile in the settings of runCountHeight.
// With --all and --checkpoint FILE, each profile keeps its own file (FILE
// with .pH1.H2.H3.H4 before the extension), so that a stopped --all
// resumes where it stood and a finished profile gives its record again.
int countProfiles(const CountOptions& options, const BatchList& list, int threads, bool& headerWritten) {
    Profile profile = options.all ? firstProfile(options.n) : options.profile;
    CountAllTotal total = startCountAll(options.n, threads);
    for (;;) {
        CountOptions one = options;
        if (options.all && !options.checkpoint.empty()) one.checkpoint = profileCheckpointFile(options.checkpoint, profile);
        CountRecord record{};
        const ProfileSettings asked{profile, ProfileConstraint::none, 0};
        const int status = countOneHeight(one, list, profile.heights[0], threads, nullptr, headerWritten, &record, &asked);
        if (status != kAnsweredStatus) return status;
        if (!options.all) return kAnsweredStatus;
        addToCountAll(total, record);
        if (!nextProfile(profile)) break;
    }
    if (!finishCountAll(total)) {
        std::fputs("quartex-batch: internal error: the total of count --all leaves 64 bits\n", stderr);
        return kInternalErrorStatus;
    }
    if (!writeRecordLine(formatRecord(total.record, options.format, options.notation))) return kOutputFailureStatus;
    return kAnsweredStatus;
}

}  // namespace

int runCountCommand(const CountOptions& options) {
    // Under mpirun the workers greet rank 0 first of all, so that neither
    // waits for the other's list when a signal stops the run early.
    joinWorkers(options.threads);
    // The checkpoint's lock is taken first and held until the program ends
    // (lockCheckpoint), as a search's is.
    if (processRank() == 0 && !options.checkpoint.empty()) {
        const std::string fault = checkpointLockFault(options.checkpoint);
        if (!fault.empty()) {
            std::fprintf(stderr, "quartex-batch: %s\n", fault.c_str());
            releaseWorkers();
            return kUsageStatus;
        }
    }
    std::FILE* orbitFile = nullptr;
    if (processRank() == 0 && !options.listOrbits.empty()) {
        orbitFile = std::fopen(options.listOrbits.c_str(), "w");
        if (orbitFile == nullptr) {
            std::fprintf(stderr, "quartex-batch: --list-orbits: cannot write %s: %s\n",
                         shownInput(options.listOrbits).c_str(), std::strerror(errno));
            releaseWorkers();
            return kUsageStatus;
        }
    }
    // Every process builds the same list; the units of a count across
    // processes name positions in its layers.
    // As in search, the list is built whole even after a stop, so that the
    // count's INTERRUPTED record is written.
    const ProgressStyle style = processRank() == 0 ? progressStyleFor(options.quiet) : ProgressStyle::none;
    if (bellNumber(options.n) >= kPhaseShownFrom) {
        announcePhase(style, "n = " + std::to_string(options.n) + ": building the list of " +
                                 std::to_string(bellNumber(options.n)) + " partitions");
    }
    const auto list = std::make_unique<BatchList>();
    std::string fault;
    if (!buildBatchList(options.n, *list, fault, nullptr, options.threads)) {
        std::fprintf(stderr, "%sinternal error: the list of {1,...,%d} built in memory fails its check: %s\n",
                     messagePrefix().c_str(), options.n, fault.c_str());
        return kInternalErrorStatus;
    }
    if (processRank() > 0) return serveSearchUnits(*list, options.threads);
    // With several processes rank 0 only coordinates; the record names the
    // workers' threads together.
    const int threads = workerThreads(options.threads);
    bool headerWritten = false;
    int status = kAnsweredStatus;
    if (options.profileAsked || options.all) {
        status = countProfiles(options, *list, threads, headerWritten);
    } else {
        for (const std::int32_t h : options.heights) {
            status = countOneHeight(options, *list, h, threads, orbitFile, headerWritten);
            if (status != kAnsweredStatus) break;
        }
    }
    releaseWorkers();
    if (orbitFile != nullptr && std::fclose(orbitFile) != 0 && status == kAnsweredStatus) {
        std::fprintf(stderr, "quartex-batch: --list-orbits %s cannot be written\n", shownInput(options.listOrbits).c_str());
        status = kOutputFailureStatus;
    }
    return status;
}

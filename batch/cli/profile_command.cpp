/*
 * Searches for, or counts, sets of four partitions whose heights follow a given profile, and
 * writes one record line with the answer. Both commands prepare a ProfileSpace, take up a matching
 * checkpoint if there is one, and hand the engine a request whose callbacks change one shared
 * ProfileSearchRun. Each commit moves the decided count, the rule split and the resume point
 * together, so a saved checkpoint describes one moment of the run. Sets taken from the engine or
 * from a checkpoint are closed again by checkGeneration before an answer is printed. The
 * checkpoint is saved before the record line goes out, and the return value is the exit status.
 */
#include "profile_command.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

#include "certificate_file.h"
#include "checkpoint.h"
#include "count_audit.h"
#include "draw.h"
#include "file_replace.h"
#include "interrupt.h"
#include "partition_text.h"
#include "quoting.h"
#include "status.h"
#include "verify.h"

namespace {

// The steady clock never runs backwards, so neither the reported time nor the checkpoint interval
// is upset when the system time is changed.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// These words go into the records and into the checkpoint, where they help to identify the run.
// Changing a spelling makes older checkpoints look like those of another run. Each must stay a
// single word, because the parser reads it with >>.
const char* constraintName(ProfileConstraint c) {
    switch (c) {
        case ProfileConstraint::none:
            return "none";
        case ProfileConstraint::notAntichain:
            return "not_antichain";
        case ProfileConstraint::containing:
            return "containing";
    }
    return "none";
}

// ---- The checkpoint of a profile ---------------------------------------------
//
// One text file, every line "key values", closed by the checksum line of
// checkpoint.h, written whole by replaceFileAtomically. It names the run
// (command, n, heights, constraint, P's rank) so that it is never resumed
// by another one, and holds the point reached, the candidates decided
// before it, how they were decided, the search time of the earlier runs,
// and a set found (search) or the tally of the orbits before the point
// (count).
struct ProfileTally {
    // Number of sets, not of orbits: each orbit adds its size n! / |stabiliser|.
    std::int64_t sets = 0;
    std::int64_t orbits = 0;
    // Indexed by the stabiliser's order itself, so entry 4 counts the orbits whose stabiliser has
    // 4 elements, and entry 0 is not reported.
    std::int64_t byStabiliser[kStabiliserOrders] = {};
    // Orbits per combination of four type names. The names are put in a fixed order before they
    // become a key, so that one combination has one entry.
    std::map<std::array<std::string, 4>, std::int64_t> byType;
    // Tells whether first holds a set. The zeros in first are also valid numbers, so they cannot
    // show this by themselves.
    bool hasFirst = false;
    Rank first[4] = {0, 0, 0, 0};
};

// The fields up to contains identify the run and are compared on resuming; the others are its
// state. found without finished is a state of its own: a set was found, but its independent check
// was interrupted.
struct ProfileCheckpoint {
    std::string command;  // "search" or "count"
    std::int32_t n = 0;
    std::string heights;
    std::string constraint;
    Rank contains = 0;
    ProfilePoint point;
    std::int64_t decided = 0;
    bool found = false;
    Rank ranks[4] = {0, 0, 0, 0};
    // Kept along with the ranks so that the engine's outcome can be rebuilt from the file without
    // searching again.
    LayerPosition positions[4] = {0, 0, 0, 0};
    double seconds = 0.0;
    DecidedBy decidedBy{};
    bool finished = false;  // count: every candidate decided; search: a verdict given
    ProfileTally tally;
};

// Compared as a whole line on reading, so a change of layout needs a change here too; otherwise
// files in the old layout would be read by the new rules.
constexpr const char* kProfileCheckpointHead = "quartex-batch profile checkpoint 1";

// The file's text, checksum line included. Reads c.
std::string profileCheckpointText(const ProfileCheckpoint& c) {
    std::ostringstream out;
    char seconds[40];
    // Seventeen significant digits bring a double back exactly, so the time does not drift over
    // many stops and resumes.
    std::snprintf(seconds, sizeof seconds, "%.17g", c.seconds);
    out << kProfileCheckpointHead << "\n"
        << "command " << c.command << "\n"
        << "n " << c.n << "\n"
        << "heights " << c.heights << "\n"
        << "constraint " << c.constraint << "\n"
        << "contains " << c.contains << "\n"
        << "point " << c.point.p[0] << " " << c.point.p[1] << " " << c.point.p[2] << "\n"
        << "decided " << c.decided << "\n"
        << "finished " << (c.finished ? 1 : 0) << "\n"
        << "found " << (c.found ? 1 : 0) << "\n"
        << "ranks " << c.ranks[0] << " " << c.ranks[1] << " " << c.ranks[2] << " " << c.ranks[3] << "\n"
        << "positions " << c.positions[0] << " " << c.positions[1] << " " << c.positions[2] << " " << c.positions[3]
        << "\n"
        << "seconds " << seconds << "\n"
        << "decided_by";
    // The number of values is not written, so the parser relies on the same kDecisionRules. A file
    // written with fewer rules is refused as malformed.
    for (int q = 0; q < kDecisionRules; ++q) out << " " << c.decidedBy.count[q];
    out << "\n"
        << "sets " << c.tally.sets << "\n"
        << "orbits " << c.tally.orbits << "\n"
        << "stabilisers";
    for (int q = 0; q < kStabiliserOrders; ++q) out << " " << c.tally.byStabiliser[q];
    out << "\n"
        << "first " << (c.tally.hasFirst ? 1 : 0) << " " << c.tally.first[0] << " " << c.tally.first[1] << " "
        << c.tally.first[2] << " " << c.tally.first[3] << "\n"
        << "types " << c.tally.byType.size() << "\n";
    // Names and count are separated by blanks, so a type name must not be empty or contain a
    // blank. The number of these lines was written just before, which tells the parser when to
    // stop.
    for (const auto& [names, count] : c.tally.byType) {
        out << "type " << names[0] << " " << names[1] << " " << names[2] << " " << names[3] << " " << count << "\n";
    }
    return withChecksumLine(out.str());
}

// Reads text into c; false with reason when its checksum fails, it is no
// profile checkpoint, or a line is missing or malformed.
bool parseProfileCheckpoint(const std::string& text, ProfileCheckpoint& c, std::string& reason) {
    // On failure c may already be partly overwritten, so a caller must not use it after false. The
    // checksum comes first, so that the field parsing works on text that is as it was written.
    std::string body;
    if (!checksumHolds(text, body, reason)) return false;
    std::istringstream in(body);
    std::string line;
    if (!std::getline(in, line) || line != kProfileCheckpointHead) {
        reason = "is no checkpoint of a height profile (written by --heights, --blocks or a constraint)";
        return false;
    }
    // Takes the next line, checks its key and leaves fields just behind it, ready for the values.
    // clear() is needed because reading the last value of a line sets the end-of-file state, which
    // str() does not reset: after "n 6" the read of "heights" would fail.
    const auto expect = [&](const char* key, std::istringstream& fields) {
        if (!std::getline(in, line)) return false;
        fields.clear();
        fields.str(line);
        std::string word;
        return static_cast<bool>(fields >> word) && word == key;
    };
    std::istringstream f;
    int flag = 0;
    // The lines must be read in the order in which profileCheckpointText writes them. Once ok is
    // false the && stops further reading, so one bad line settles the result and the values after
    // it do not matter.
    bool ok = expect("command", f) && static_cast<bool>(f >> c.command);
    ok = ok && expect("n", f) && static_cast<bool>(f >> c.n);
    ok = ok && expect("heights", f) && static_cast<bool>(f >> c.heights);
    ok = ok && expect("constraint", f) && static_cast<bool>(f >> c.constraint);
    ok = ok && expect("contains", f) && static_cast<bool>(f >> c.contains);
    ok = ok && expect("point", f) && static_cast<bool>(f >> c.point.p[0] >> c.point.p[1] >> c.point.p[2]);
    ok = ok && expect("decided", f) && static_cast<bool>(f >> c.decided);
    ok = ok && expect("finished", f) && static_cast<bool>(f >> flag);
    c.finished = flag != 0;
    ok = ok && expect("found", f) && static_cast<bool>(f >> flag);
    c.found = flag != 0;
    ok = ok && expect("ranks", f) && static_cast<bool>(f >> c.ranks[0] >> c.ranks[1] >> c.ranks[2] >> c.ranks[3]);
    ok = ok && expect("positions", f) &&
         static_cast<bool>(f >> c.positions[0] >> c.positions[1] >> c.positions[2] >> c.positions[3]);
    ok = ok && expect("seconds", f) && static_cast<bool>(f >> c.seconds);
    ok = ok && expect("decided_by", f);
    // Testing ok in the loop condition keeps an earlier failure from being overwritten by a later
    // successful read.
    for (int q = 0; ok && q < kDecisionRules; ++q) ok = static_cast<bool>(f >> c.decidedBy.count[q]);
    ok = ok && expect("sets", f) && static_cast<bool>(f >> c.tally.sets);
    ok = ok && expect("orbits", f) && static_cast<bool>(f >> c.tally.orbits);
    ok = ok && expect("stabilisers", f);
    for (int q = 0; ok && q < kStabiliserOrders; ++q) ok = static_cast<bool>(f >> c.tally.byStabiliser[q]);
    ok = ok && expect("first", f) &&
         static_cast<bool>(f >> flag >> c.tally.first[0] >> c.tally.first[1] >> c.tally.first[2] >> c.tally.first[3]);
    c.tally.hasFirst = flag != 0;
    std::size_t types = 0;
    ok = ok && expect("types", f) && static_cast<bool>(f >> types);
    // A count larger than the number of type lines ends the loop at the first missing line and
    // marks the file as damaged. With types 0 the map stays as it was passed in.
    for (std::size_t q = 0; ok && q < types; ++q) {
        std::array<std::string, 4> names;
        std::int64_t count = 0;
        ok = expect("type", f) && static_cast<bool>(f >> names[0] >> names[1] >> names[2] >> names[3] >> count);
        if (ok) c.tally.byType[names] = count;
    }
    if (!ok) {
        reason = "is damaged (a line is missing or malformed)";
        return false;
    }
    return true;
}

// Reads the checkpoint at path: missing, read, or refused with reason.
CheckpointFile readProfileCheckpoint(const std::string& path, ProfileCheckpoint& c, std::string& reason) {
    std::string text;
    const CheckpointFile file = readSmallFile(path, 1U << 22, text, reason);
    // A missing file returns here with c untouched. Callers rely on this: they pass in a fresh
    // state and go on using it when there is no file.
    if (file != CheckpointFile::read) return file;
    if (!parseProfileCheckpoint(text, c, reason)) return CheckpointFile::refused;
    return CheckpointFile::read;
}

// True when the checkpoint names the same run; else reason says what differs.
bool profileCheckpointFits(const ProfileCheckpoint& saved, const ProfileCheckpoint& run, const ProfileSpace& space,
                           std::string& reason) {
    // The thread count and the output options are not compared, so a run may be resumed with other
    // ones. The rank of P is compared although the message does not print it.
    if (saved.command != run.command || saved.n != run.n || saved.heights != run.heights ||
        saved.constraint != run.constraint || saved.contains != run.contains) {
        reason = "is of another run (" + saved.command + " n = " + std::to_string(saved.n) + " heights " +
                 saved.heights + ", constraint " + saved.constraint + ")";
        return false;
    }
    // A point has meaning just within its own space, so it is tested against the prepared layers
    // before the engine is allowed to start from it.
    if (!isProfilePoint(space, saved.point) || saved.decided < 0) {
        reason = "is damaged (its point is no point of the profile)";
        return false;
    }
    return true;
}

// Replaces the file at path by c (replaceFileAtomically); false with error.
bool writeProfileCheckpoint(const std::string& path, const ProfileCheckpoint& c, std::string& error) {
    return replaceFileAtomically(path, profileCheckpointText(c), error);
}

// ---- The search ----------------------------------------------------------------

struct ProfileSearchRun {
    // The context behind both engine callbacks. It holds plain pointers to the caller's options,
    // path, list, space and tally, so these must outlive the engine's run.
    Progress progress;
    const SearchOptions* options;
    const std::string* checkpointPath;
    ProfileCheckpoint checkpoint;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastWritten;
    // Search time of the runs before this one. It is added to the time since start, so 100 s saved
    // and 20 s now are stored as 120 s.
    double earlierSeconds = 0.0;
    // The decided count in the last checkpoint that was written or read, or -1 if there is none.
    // It is reported when the run is interrupted and can be behind the current count.
    std::int64_t writtenDecided = -1;
    bool lastWriteHeld = false;
    // count
    ProfileTally* tally = nullptr;
    // Needed by onProfileOrbit to look up heights and type names.
    const BatchList* list = nullptr;
    const ProfileSpace* space = nullptr;
};

// Writes run's checkpoint (with the count's tally) at the given search time
// of all runs; a failure is a warning and the run goes on. Writes run.
void saveProfileCheckpoint(ProfileSearchRun& run, double seconds) {
    run.checkpoint.seconds = seconds;
    std::string error;
    // The live tally grows outside the checkpoint and is copied only when a file is written, not
    // at each commit. It must match the checkpoint's point, or a resume would count orbits twice
    // or miss some.
    if (run.tally != nullptr) run.checkpoint.tally = *run.tally;
    run.lastWriteHeld = writeProfileCheckpoint(*run.checkpointPath, run.checkpoint, error);
    if (!run.lastWriteHeld) {
        std::fprintf(stderr, "quartex-batch: warning: the checkpoint was not written: %s\n", error.c_str());
    } else {
        // Changed only on success, so after a failed write it still tells how far the last good
        // file reaches.
        run.writtenDecided = run.checkpoint.decided;
    }
    // Set after a failure as well, so an unwritable path is tried again one interval later and
    // does not give a warning at each commit.
    run.lastWritten = std::chrono::steady_clock::now();
}

// The engine's commit callback: the progress line, the committed state and,
// at its interval, the checkpoint. Writes the run of context.
void onProfileCommit(void* context, std::int64_t rejects, ProfilePoint next, const DecidedBy& by) {
    // The run is changed without a lock, so calls must not overlap. The count, the rule split and
    // the point are all moved before a save can happen: from 1000 decided, a commit of 250 gives
    // 1250 together with the point that follows them. A save in between would resume at the wrong
    // place.
    ProfileSearchRun& run = *static_cast<ProfileSearchRun*>(context);
    advanceProgress(run.progress, rejects, by);
    run.checkpoint.decided += rejects;
    addDecided(run.checkpoint.decidedBy, by);
    run.checkpoint.point = next;
    // An empty path means that no checkpoint was asked for. The interval is tested only when a
    // commit arrives, so the real gap between two files can be longer than checkpointEvery
    // seconds.
    if (!run.checkpointPath->empty() && secondsSince(run.lastWritten) >= run.options->checkpointEvery) {
        saveProfileCheckpoint(run, run.earlierSeconds + secondsSince(run.start));
    }
}

// The progress line's head: "n=6 h=1,2,2,3:".
void startShapeProgress(Progress& progress, ProgressStyle style, const Profile& profile, std::int64_t candidates,
                        std::int64_t resumedAt) {
    // startProgress takes a single height and gets the profile's first one; the full list of
    // heights is then set as the shape.
    startProgress(progress, style, profile.n, profile.heights[0], candidates, resumedAt);
    progress.shape = profileText(profile);
}

}  // namespace

// Leaves the contained partition out, since its text is known only after searchOneProfile has
// parsed it.
ShapeFields searchShapeFields(const SearchOptions& options, const Profile& profile) {
    ShapeFields shape;
    shape.asked = true;
    shape.heights = profileText(profile);
    shape.constraint = constraintName(options.constraint);
    // Under notAntichain the candidate figure is marked as unfiltered, so that a reader does not
    // take it for the number of sets that meet the constraint.
    shape.candidatesFiltered = options.constraint != ProfileConstraint::notAntichain;
    return shape;
}

std::string profileCheckpointFile(const std::string& file, const Profile& profile) {
    // Heights 1,2,2,3 give the tag p1.2.2.3. Different profiles get different tags, so several
    // profiles run with one --checkpoint name do not overwrite each other's state.
    std::string tag = "p" + profileText(profile);
    std::replace(tag.begin(), tag.end(), ',', '.');
    return certificateFileFor(file, tag);
}

// The steps are: check the input, resume, search or rebuild the saved outcome, check a found set,
// save, print, draw. YES and NO both return kAnsweredStatus; the record tells them apart.
// headerWritten is shared by the calls of one batch.
int searchOneProfile(const SearchOptions& options, const BatchList& list, int threads, ProgressStyle style,
                     bool& headerWritten) {
    const Profile& profile = options.profile;
    // Rank 0 stands for no required partition: it is what an unconstrained run stores as contains,
    // and the record names P only for a nonzero rank.
    Rank fixed = 0;
    if (options.constraint == ProfileConstraint::containing) {
        WideWord word;
        std::string message;
        if (!parseListedPartition(list, options.containing, "--containing: ", word, fixed, message)) {
            std::fprintf(stderr, "quartex-batch: %s\n", message.c_str());
            return kUsageStatus;
        }
        const std::int32_t hp = list.lattice.height[static_cast<std::size_t>(fixed)];
        // A set of this profile has members of its four heights only, so with heights 1,2,2,3 a P
        // of height 4 can be in none of them. This is reported as a usage error, not answered with
        // NO after a search.
        if (std::find(profile.heights, profile.heights + 4, hp) == profile.heights + 4) {
            std::fprintf(stderr, "quartex-batch: --containing: %s has height %d, which is not a height of the profile %s\n",
                         quotedInput(options.containing).c_str(), hp, profileText(profile).c_str());
            return kUsageStatus;
        }
    }
    const auto space = std::make_unique<ProfileSpace>();
    if (!prepareProfileSpace(*space, list.lattice, profile, options.constraint, fixed)) {
        std::fputs("quartex-batch: internal error: the profile's layers could not be prepared\n", stderr);
        return kInternalErrorStatus;
    }
    SearchRecord record{};
    record.n = options.n;
    record.h = profile.heights[0];
    const std::int64_t filtered = profileSpaceCandidates(*space);
    // A negative value means that no filtered total is available; the total of the whole profile
    // is then shown.
    record.candidates = filtered >= 0 ? filtered : profileCandidateTotal(profile);
    record.threads = threads;
    record.certificate.asked = !options.certificate.empty();
    record.shape = searchShapeFields(options, profile);
    if (fixed != 0) record.shape.contains = formatPartition(list.words[static_cast<std::size_t>(fixed)]);

    ProfileSearchRun run{};
    run.options = &options;
    run.checkpointPath = &options.checkpoint;
    run.checkpoint.command = "search";
    run.checkpoint.n = options.n;
    run.checkpoint.heights = profileText(profile);
    run.checkpoint.constraint = constraintName(options.constraint);
    run.checkpoint.contains = fixed;
    // Starts as a copy of the fresh state, so that with no checkpoint file the later uses of saved
    // see zero decided and nothing found.
    ProfileCheckpoint saved = run.checkpoint;
    bool resumed = false;
    if (!options.checkpoint.empty()) {
        std::string reason;
        CheckpointFile file = readProfileCheckpoint(options.checkpoint, saved, reason);
        if (file == CheckpointFile::read && !profileCheckpointFits(saved, run.checkpoint, *space, reason)) {
            file = CheckpointFile::refused;
        }
        // Returning here, before anything can write to the path, keeps a file of another run or a
        // damaged one from being replaced.
        if (file == CheckpointFile::refused) {
            std::fprintf(stderr, "quartex-batch: checkpoint %s %s; it is left as it is\n",
                         shownInput(options.checkpoint).c_str(), reason.c_str());
            return kUsageStatus;
        }
        resumed = file == CheckpointFile::read;
        if (resumed) {
            // Takes over the whole saved state, including the decided count and rule split, so
            // later commits add to the totals of the earlier runs.
            run.checkpoint = saved;
            run.writtenDecided = saved.decided;
            run.lastWriteHeld = true;
            run.earlierSeconds = saved.seconds;
            if (!options.quiet) {
                std::fprintf(stderr, "quartex-batch: resuming n = %d heights %s from %s: %lld candidates decided\n",
                             options.n, profileText(profile).c_str(), shownInput(options.checkpoint).c_str(),
                             static_cast<long long>(saved.decided));
            }
        }
    }
    // True only if a verdict was given. A saved set whose check was interrupted is found but not
    // finished, so it is checked again and the file is rewritten.
    const bool finished = resumed && saved.finished;
    startShapeProgress(run.progress, style, profile, record.candidates, saved.decided);
    run.start = std::chrono::steady_clock::now();
    run.lastWritten = run.start;
    ProfileOutcome outcome;
    // With a set or a verdict on file the engine is not started; its outcome is rebuilt from the
    // saved fields. Finished without found means that the whole space was decided, hence none.
    if (resumed && (saved.found || saved.finished)) {
        outcome.verdict = saved.found ? ProfileVerdict::found : ProfileVerdict::none;
        for (int q = 0; q < 4; ++q) {
            outcome.ranks[q] = saved.ranks[q];
            outcome.positions[q] = saved.positions[q];
        }
        outcome.next = saved.point;
    } else {
        ProfileRequest request;
        request.space = space.get();
        request.threads = options.threads;
        request.stop = &stopRequested;
        request.onCommit = onProfileCommit;
        request.context = &run;
        // The saved point is the first one not yet decided, so the search neither repeats nor
        // skips candidates.
        request.start = resumed ? saved.point : ProfilePoint{};
        outcome = runProfileSearch(request);
    }
    // A finished run reports its saved time again, so asking twice does not make the search look
    // longer.
    record.seconds = finished ? saved.seconds : run.earlierSeconds + secondsSince(run.start);
    finishProgress(run.progress);
    // The committed state is the checkpoint's: the decided count of every
    // run, the split by rule of every run.
    record.rejected = run.checkpoint.decided;
    record.decidedBy = run.checkpoint.decidedBy;
    bool checkStopped = false;
    switch (outcome.verdict) {
        case ProfileVerdict::found: {
            // The found set is not part of the decided count: after 41 rejected candidates it is
            // trial 42. A resume from a saved set therefore gives the same number.
            record.trial = record.rejected + 1;
            record.members = 4;
            WideWord found[4];
            for (int q = 0; q < 4; ++q) {
                record.ranks[q] = outcome.ranks[q];
                found[q] = list.words[static_cast<std::size_t>(record.ranks[q])];
                record.set[q] = formatPartition(found[q]);
            }
            if (list.count >= kCheckShownFrom) {
                announcePhase(style, "n = " + std::to_string(record.n) + " heights " + profileText(profile) +
                                         ": checking the set found at trial " + std::to_string(record.trial));
            }
            // Checks the partitions themselves, apart from the engine's own decision. It watches
            // the stop flag, so an interrupt can end it without a result.
            const CheckOutcome check = checkGeneration(found, 4, record.n, &stopRequested);
            if (check == CheckOutcome::fails) {
                std::fprintf(stderr,
                             "quartex-batch: %s the set found for n = %d heights %s (ranks %d,%d,%d,%d) does not "
                             "generate Eq(%d) when closed independently; no answer is given\n",
                             saved.found ? "checkpoint damaged:" : "internal error:", record.n,
                             profileText(profile).c_str(), record.ranks[0], record.ranks[1], record.ranks[2],
                             record.ranks[3], record.n);
                // A bad set read from the file is a fault of the input, one just found by the
                // engine is internal. Returning before the save and the record keeps such a set
                // from being stored or printed as an answer.
                return saved.found ? kUsageStatus : kInternalErrorStatus;
            }
            checkStopped = check == CheckOutcome::stopped;
            record.verdict = checkStopped ? "INTERRUPTED" : "YES";
            run.checkpoint.found = true;
            // If the check was stopped, the set is saved as found but unfinished. The next run
            // then goes straight to the check without searching again.
            run.checkpoint.finished = !checkStopped;
            for (int q = 0; q < 4; ++q) {
                run.checkpoint.ranks[q] = outcome.ranks[q];
                run.checkpoint.positions[q] = outcome.positions[q];
            }
            run.checkpoint.point = outcome.next;
            // Issued before the record is written, so a failure here returns without printing a
            // YES that lacks the certificate asked for.
            if (!checkStopped && !options.certificate.empty()) {
                const int status = issueCertificate(list, record.ranks, options.certificate, record.certificate,
                                                    options.notation);
                if (status != kAnsweredStatus) return status;
            }
            break;
        }
        case ProfileVerdict::none:
            record.verdict = "NO";
            run.checkpoint.finished = true;
            run.checkpoint.point = outcome.next;
            break;
        case ProfileVerdict::stopped:
            // The checkpoint's point is left alone: it is the one from the last commit and matches
            // the decided count.
            record.verdict = "INTERRUPTED";
            break;
    }
    // Saved before the output, so if writing the record fails, a rerun can still read the verdict
    // from the file. A checkpoint that was already finished is not written again.
    if (!options.checkpoint.empty() && !finished) saveProfileCheckpoint(run, record.seconds);
    // The header comes once, before the first record of the batch, and only in the tsv format.
    if (options.format == RecordFormat::tsv && !headerWritten &&
        !writeRecordLine(searchHeader(!options.certificate.empty(), true))) {
        return kOutputFailureStatus;
    }
    headerWritten = true;
    if (!writeRecordLine(formatRecord(record, options.format, options.notation))) return kOutputFailureStatus;
    // The record line with INTERRUPTED is already out at this point; the message explains that a
    // set exists but is no answer yet.
    if (checkStopped) {
        std::fprintf(stderr,
                     "quartex-batch: interrupted at n = %d heights %s during the independent check of the set found "
                     "at trial %lld: the set is not yet checked and is no answer%s\n",
                     options.n, profileText(profile).c_str(), static_cast<long long>(record.trial),
                     checkpointStopNote(!options.checkpoint.empty(), run.lastWriteHeld, run.writtenDecided).c_str());
        return interruptedStatus();
    }
    // An interrupted check has returned above, so only a set that passed the check is drawn. A
    // finished checkpoint with a set on file is drawn again too.
    if (outcome.verdict == ProfileVerdict::found && !options.drawFile.empty()) {
        WideWord found[4];
        for (int q = 0; q < 4; ++q) found[q] = list.words[static_cast<std::size_t>(record.ranks[q])];
        if (!drawSetToFile(options.drawFile, options.n, found, options.picture)) return kOutputFailureStatus;
    }
    if (outcome.verdict == ProfileVerdict::stopped) {
        std::fprintf(stderr, "quartex-batch: interrupted at n = %d heights %s after %lld of %lld candidates%s\n",
                     options.n, profileText(profile).c_str(), static_cast<long long>(record.rejected),
                     static_cast<long long>(record.candidates),
                     checkpointStopNote(!options.checkpoint.empty(), run.lastWriteHeld, run.writtenDecided).c_str());
        return interruptedStatus();
    }
    return kAnsweredStatus;
}

// ---- The count -------------------------------------------------------------------

namespace {

// Each orbit at its least image: its size n! / |stabiliser| and its types,
// sorted within each run of equal heights (the larger type first, as the
// count of one height writes them), into the run's tally.
void onProfileOrbit(void* context, const Rank* four, std::int32_t stabiliser) {
    ProfileSearchRun& run = *static_cast<ProfileSearchRun*>(context);
    ProfileTally& tally = *run.tally;
    const EngineLattice& lattice = run.list->lattice;
    // The stabiliser must be at least 1 here and below kStabiliserOrders for the index below. With
    // n = 6 and a stabiliser of 4, the orbit adds 720 / 4 = 180 sets.
    tally.sets += factorial(lattice.n) / stabiliser;
    ++tally.orbits;
    ++tally.byStabiliser[stabiliser];
    std::array<std::string, 4> names;
    for (int q = 0; q < 4; ++q) names[static_cast<std::size_t>(q)] = typeName(lattice, four[q]);
    // Walks over runs of neighbours with equal height; heights 1,2,2,3 give the runs [0,1), [1,3)
    // and [3,4). This relies on equal heights being adjacent in four.
    for (int q = 0; q < 4;) {
        int end = q + 1;
        while (end < 4 && lattice.height[static_cast<std::size_t>(four[end])] ==
                              lattice.height[static_cast<std::size_t>(four[q])]) {
            ++end;
        }
        // Without this sort, the same two types at one height could appear in either order and be
        // counted as two combinations. Sorting stays within the run, so each name keeps its
        // height's place, and four itself is not changed.
        std::sort(names.begin() + q, names.begin() + end, std::greater<>());
        q = end;
    }
    ++tally.byType[names];
    // Kept from the first orbit on and carried through checkpoints, so a resumed count reports the
    // same first set as an uninterrupted one would.
    if (!tally.hasFirst) {
        tally.hasFirst = true;
        for (int q = 0; q < 4; ++q) tally.first[q] = four[q];
    }
}

}  // namespace

// Follows the same course as searchOneProfile, but without a constraint, and the engine goes
// through the whole space instead of ending at a set. written is filled only after the record line
// has gone out, also for an interrupted count; on an error before that it keeps its old value.
int countOneProfile(const CountOptions& options, const BatchList& list, const Profile& profile,
                    const std::string& checkpoint, int threads, bool& headerWritten, CountRecord& written) {
    const auto space = std::make_unique<ProfileSpace>();
    if (!prepareProfileSpace(*space, list.lattice, profile, ProfileConstraint::none, 0)) {
        std::fputs("quartex-batch: internal error: the profile's layers could not be prepared\n", stderr);
        return kInternalErrorStatus;
    }
    CountRecord record{};
    record.n = options.n;
    record.h = profile.heights[0];
    record.candidates = profileCandidateTotal(profile);
    record.threads = threads;
    record.shape.asked = true;
    record.shape.heights = profileText(profile);

    ProfileSearchRun run{};
    run.checkpointPath = &checkpoint;
    SearchOptions every{};  // only the checkpoint's interval is read
    every.checkpointEvery = options.checkpointEvery;
    run.options = &every;
    run.list = &list;
    run.space = space.get();
    run.checkpoint.command = "count";
    run.checkpoint.n = options.n;
    run.checkpoint.heights = profileText(profile);
    run.checkpoint.constraint = "none";
    ProfileCheckpoint saved = run.checkpoint;
    bool resumed = false;
    if (!checkpoint.empty()) {
        std::string reason;
        CheckpointFile file = readProfileCheckpoint(checkpoint, saved, reason);
        if (file == CheckpointFile::read && !profileCheckpointFits(saved, run.checkpoint, *space, reason)) {
            file = CheckpointFile::refused;
        }
        // The saved first set is closed again before its tally is built upon. An empty tally has
        // no such set and skips the check. With nullptr in place of the stop flag, this check runs
        // to its end.
        if (file == CheckpointFile::read && saved.tally.hasFirst) {
            WideWord first[4];
            for (int q = 0; q < 4; ++q) first[q] = list.words[static_cast<std::size_t>(saved.tally.first[q])];
            if (checkGeneration(first, 4, options.n, nullptr) != CheckOutcome::generates) {
                reason = "is damaged (its first set does not generate Eq(" + std::to_string(options.n) +
                         ") when closed independently)";
                file = CheckpointFile::refused;
            }
        }
        if (file == CheckpointFile::refused) {
            std::fprintf(stderr, "quartex-batch: checkpoint %s %s; it is left as it is\n", shownInput(checkpoint).c_str(),
                         reason.c_str());
            return kUsageStatus;
        }
        resumed = file == CheckpointFile::read;
        if (resumed) {
            run.checkpoint = saved;
            run.writtenDecided = saved.decided;
            run.lastWriteHeld = true;
            run.earlierSeconds = saved.seconds;
            if (!options.quiet) {
                std::fprintf(stderr, "quartex-batch: resuming n = %d heights %s from %s: %lld of %lld candidates decided\n",
                             options.n, profileText(profile).c_str(), shownInput(checkpoint).c_str(),
                             static_cast<long long>(saved.decided), static_cast<long long>(record.candidates));
            }
        }
    }
    const bool finished = resumed && saved.finished;
    // The live tally goes on from the saved one, or from zero without a file. onProfileOrbit
    // changes it through run.tally, and saveProfileCheckpoint copies it into the file.
    ProfileTally tally = saved.tally;
    run.tally = &tally;
    startShapeProgress(run.progress, progressStyleFor(options.quiet), profile, record.candidates, saved.decided);
    run.start = std::chrono::steady_clock::now();
    run.lastWritten = run.start;
    ProfileOutcome outcome;
    // For a finished count the engine is skipped and the record is made from the saved tally
    // alone. outcome then keeps its default verdict, which must not be stopped for the status to
    // read COMPLETE.
    if (!finished) {
        ProfileRequest request;
        request.space = space.get();
        request.threads = options.threads;
        request.stop = &stopRequested;
        request.onCommit = onProfileCommit;
        request.context = &run;
        request.start = resumed ? saved.point : ProfilePoint{};
        // Has the engine report orbits through onOrbit; both callbacks get the same context, so
        // tally and point are parts of one run.
        request.counting = true;
        request.onOrbit = onProfileOrbit;
        outcome = runProfileSearch(request);
    }
    record.seconds = finished ? saved.seconds : run.earlierSeconds + secondsSince(run.start);
    finishProgress(run.progress);
    const bool stopped = outcome.verdict == ProfileVerdict::stopped;
    if (!stopped) run.checkpoint.finished = true;
    // Done while the tally is still in step with the last commit and before the record is written,
    // so a failed output does not lose the count.
    if (!checkpoint.empty() && !finished) saveProfileCheckpoint(run, record.seconds);
    record.status = stopped ? "INTERRUPTED" : "COMPLETE";
    record.decided = run.checkpoint.decided;
    record.sets = tally.sets;
    record.orbits = tally.orbits;
    const std::int64_t nFactorial = factorial(options.n);
    // Going down from the largest order lists the orbit sizes upwards: for n = 6, order 4 gives
    // size 180 before order 1 gives 720. Orders that did not occur are left out.
    for (int k = kStabiliserOrders - 1; k >= 1; --k) {
        if (tally.byStabiliser[k] > 0) record.orbitSizes.emplace_back(nFactorial / k, tally.byStabiliser[k]);
    }
    for (const auto& [names, orbits] : tally.byType) record.byType.emplace_back(names, orbits);
    std::stable_sort(record.byType.begin(), record.byType.end(), [](const auto& x, const auto& y) {
        // Most frequent combination first. Equal counts are ordered by the names, descending;
        // since names are unique in the map, the order is the same from run to run.
        return x.second != y.second ? x.second > y.second : x.first > y.first;
    });
    // When no set was counted, the record's first set stays empty and there is nothing to check.
    if (tally.hasFirst) {
        record.members = 4;
        WideWord first[4];
        for (int q = 0; q < 4; ++q) {
            record.firstRanks[q] = tally.first[q];
            first[q] = list.words[static_cast<std::size_t>(record.firstRanks[q])];
            record.first[q] = formatPartition(first[q]);
        }
        // Runs for resumed, finished and interrupted counts alike, so no record names a first set
        // that has not been closed independently in this call.
        if (checkGeneration(first, 4, options.n, nullptr) != CheckOutcome::generates) {
            std::fprintf(stderr,
                         "quartex-batch: internal error: the first set counted for n = %d heights %s does not "
                         "generate Eq(%d) when closed independently; no answer is given\n",
                         options.n, profileText(profile).c_str(), options.n);
            return kInternalErrorStatus;
        }
    }
    if (options.format == RecordFormat::tsv && !headerWritten && !writeRecordLine(countHeader(true))) {
        return kOutputFailureStatus;
    }
    headerWritten = true;
    if (!writeRecordLine(formatRecord(record, options.format, options.notation))) return kOutputFailureStatus;
    written = record;
    // An interrupted count still prints its record: the figures are partial and belong to the
    // candidates decided so far, which the status and this message make plain.
    if (stopped) {
        std::fprintf(stderr, "quartex-batch: interrupted at n = %d heights %s after %lld of %lld candidates; the counts "
                             "cover the candidates decided%s\n",
                     options.n, profileText(profile).c_str(), static_cast<long long>(record.decided),
                     static_cast<long long>(record.candidates),
                     checkpointStopNote(!checkpoint.empty(), run.lastWriteHeld, run.writtenDecided).c_str());
        return interruptedStatus();
    }
    return kAnsweredStatus;
}

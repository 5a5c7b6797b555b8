// The search and the count of a height profile in its own order
// (profile_search.h) for runSearchHeight and runCountHeight (height_run.h):
// the same flow as one height's, from the checkpoint it resumes from to the
// record and the checkpoint of its end, with the same hooks and end states.
// Prints nothing and ends nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "checkpoint.h"
#include "count_audit.h"
#include "file_replace.h"
#include "height_run.h"
#include "partition_text.h"
#include "profile_run.h"
#include "quoting.h"
#include "found_check.h"

namespace {

// steady_clock never runs backwards, so a change of the system's wall clock cannot make a
// checkpoint interval or a reported search time negative.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// These words go into the record and into the checkpoint, where profileCheckpointFits compares
// them as text. Changing one makes existing checkpoint files with that constraint count as another
// run's.
const char* constraintName(ProfileConstraint c) {
    switch (c) {
        case ProfileConstraint::none:
            return "none";
        case ProfileConstraint::notAntichain:
            return "not_antichain";
        case ProfileConstraint::containing:
            return "containing";
    }
    // Reached only by a value outside the enumerators; the switch has returned for each of the
    // three.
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
    // Sets, not orbits: each orbit adds its whole size here and 1 to orbits.
    std::int64_t sets = 0;
    std::int64_t orbits = 0;
    // Indexed by the order of the stabiliser itself, so entry 2 counts the orbits whose stabiliser
    // has order 2. Entry 0 is written to the file with the others but is not read for the record.
    std::int64_t byStabiliser[kStabiliserOrders] = {};
    // Number of orbits for each four type names. onProfileOrbit brings the names into a fixed
    // order first, so that the same types in another order do not make a second key.
    std::map<std::array<std::string, 4>, std::int64_t> byType;
    bool hasFirst = false;
    Rank first[4] = {0, 0, 0, 0};
};

// The first five fields identify the run and must be set before a file is read, because they are
// what the file is compared with. The others are the committed state: point, decided and decidedBy
// belong together, and a file that mixed an older one with newer ones would count candidates twice
// or skip them.
struct ProfileCheckpoint {
    std::string command;  // "search" or "count"
    std::int32_t n = 0;
    std::string heights;
    std::string constraint;
    Rank contains = 0;
    ProfilePoint point;
    std::int64_t decided = 0;
    // A search can have found set and finished not set: the stop came during the independent
    // check. The next run then skips the search and takes up the check again from the ranks kept
    // here.
    bool found = false;
    Rank ranks[4] = {0, 0, 0, 0};
    LayerPosition positions[4] = {0, 0, 0, 0};
    double seconds = 0.0;
    DecidedBy decidedBy{};
    bool finished = false;  // count: every candidate decided; search: a verdict given
    ProfileTally tally;
};

// The reader compares this line as a whole, so a file with any other first line is refused and not
// read further.
constexpr const char* kProfileCheckpointHead = "quartex-batch profile checkpoint 1";

// The file's text, checksum line included. Reads c.
std::string profileCheckpointText(const ProfileCheckpoint& c) {
    // The lines must keep the order in which parseProfileCheckpoint asks for them. Since the
    // reader splits at white space, command, heights, constraint and the type names must be
    // non-empty and hold no spaces; "1,2,2,3" is one word.
    std::ostringstream out;
    char seconds[40];
    // Seventeen significant digits give the same double back when read, so a finished checkpoint
    // repeats its time exactly. The longest such text, about 24 characters, fits the buffer.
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
    for (int q = 0; q < kDecisionRules; ++q) out << " " << formatCount(c.decidedBy.count[q]);
    out << "\n"
        << "sets " << c.tally.sets << "\n"
        << "orbits " << c.tally.orbits << "\n"
        << "stabilisers";
    for (int q = 0; q < kStabiliserOrders; ++q) out << " " << c.tally.byStabiliser[q];
    out << "\n"
        << "first " << (c.tally.hasFirst ? 1 : 0) << " " << c.tally.first[0] << " " << c.tally.first[1] << " "
        << c.tally.first[2] << " " << c.tally.first[3] << "\n"
        << "types " << c.tally.byType.size() << "\n";
    for (const auto& [names, count] : c.tally.byType) {
        out << "type " << names[0] << " " << names[1] << " " << names[2] << " " << names[3] << " " << count << "\n";
    }
    return withChecksumLine(out.str());
}

// Reads text into c; false with reason when its checksum fails, it is no
// profile checkpoint, or a line is missing or malformed.
bool parseProfileCheckpoint(const std::string& text, ProfileCheckpoint& c, std::string& reason) {
    std::string body;
    // The checksum comes before any field is read; body then holds the text to parse.
    if (!checksumHolds(text, body, reason)) return false;
    std::istringstream in(body);
    std::string line;
    if (!std::getline(in, line) || line != kProfileCheckpointHead) {
        reason = "is no checkpoint of a height profile (written by --heights, --blocks or a constraint)";
        return false;
    }
    // Takes the next line of the body and leaves fields just behind its key, ready for the values.
    // A missing line or another key gives false, so lines can be neither left out nor reordered.
    const auto expect = [&](const char* key, std::istringstream& fields) {
        if (!std::getline(in, line)) return false;
        // str() replaces the text but keeps the state flags. Reading the last value of a line sets
        // the end flag, and without clear() each extraction from the following line would fail.
        fields.clear();
        fields.str(line);
        std::string word;
        return static_cast<bool>(fields >> word) && word == key;
    };
    std::istringstream f;
    // Shared by the finished, found and first lines; each value must be copied out before the next
    // of these lines is read.
    int flag = 0;
    // Each step is joined with ok, so after the first failure no further line is read. The fields
    // of c may then be half filled, and a caller must not use c when the result is false.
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
    for (int q = 0; ok && q < kDecisionRules; ++q) ok = static_cast<bool>(readCount(f, c.decidedBy.count[q]));
    ok = ok && expect("sets", f) && static_cast<bool>(f >> c.tally.sets);
    ok = ok && expect("orbits", f) && static_cast<bool>(f >> c.tally.orbits);
    ok = ok && expect("stabilisers", f);
    for (int q = 0; ok && q < kStabiliserOrders; ++q) ok = static_cast<bool>(f >> c.tally.byStabiliser[q]);
    ok = ok && expect("first", f) &&
         static_cast<bool>(f >> flag >> c.tally.first[0] >> c.tally.first[1] >> c.tally.first[2] >> c.tally.first[3]);
    c.tally.hasFirst = flag != 0;
    std::size_t types = 0;
    ok = ok && expect("types", f) && static_cast<bool>(f >> types);
    // The loop ends at the first missing or malformed line, so a count larger than the file's real
    // number of type lines ends as damaged instead of running on.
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
    // The bound given is 1U << 22, that is 4194304 bytes.
    const CheckpointFile file = readSmallFile(path, 1U << 22, text, reason);
    // A missing file is passed on as missing and not as refused: resumeProfile then starts the run
    // from the beginning.
    if (file != CheckpointFile::read) return file;
    if (!parseProfileCheckpoint(text, c, reason)) return CheckpointFile::refused;
    return CheckpointFile::read;
}

// True when the checkpoint names the same run; else reason says what differs.
bool profileCheckpointFits(const ProfileCheckpoint& saved, const ProfileCheckpoint& run, const ProfileSpace& space,
                           std::string& reason) {
    // Only what fixes the candidates and their order is compared. The number of threads is not in
    // the file, so a run may be resumed with another one.
    if (saved.command != run.command || saved.n != run.n || saved.heights != run.heights ||
        saved.constraint != run.constraint || saved.contains != run.contains) {
        reason = "is of another run (" + saved.command + " n = " + std::to_string(saved.n) + " heights " +
                 saved.heights + ", constraint " + saved.constraint + ")";
        return false;
    }
    // The point is tested against the prepared space, so prepareProfileSpace must have succeeded
    // before this call. The identity is compared first, because the point of another profile would
    // otherwise be reported as damage.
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


// ---- The run ---------------------------------------------------------------------

// What the commit callback of one profile run looks after: the hooks, the
// committed state and its checkpoint, and a count's tally.
struct ProfileRun {
    // One object lives through the whole run and is the context of both engine callbacks, so it
    // must outlive runProfileSearch. hooks, list and tally are borrowed pointers, not owned.
    const HeightHooks* hooks = nullptr;
    std::string checkpointPath;
    double checkpointEvery = 60.0;
    ProfileCheckpoint checkpoint;
    HeightFacts facts;
    bool firstCommit = true;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastWritten;
    // Search time of the runs before this one. It stays fixed during the run, and each write adds
    // the time since start to it; adding to it at each write would count the same seconds again.
    double earlierSeconds = 0.0;
    // What the file on disk holds, which may lag behind checkpoint.decided; -1 while no file has
    // been read or written.
    std::int64_t writtenDecided = -1;
    bool lastWriteHeld = false;
    ProfileTally* tally = nullptr;  // count only
    const BatchList* list = nullptr;
};

// Changes only the phase in the facts. Whatever else a hook should see in them, such as candidates
// or resumed, must be set before this call.
void tellPhase(ProfileRun& run, HeightPhase phase) {
    run.facts.phase = phase;
    if (run.hooks->phase != nullptr) run.hooks->phase(run.hooks->context, run.facts);
}

// Writes run's checkpoint (with the count's tally) at the given search time
// of all runs; a failure goes to the hook and the run goes on. Writes run.
void saveProfileCheckpoint(ProfileRun& run, double seconds) {
    run.checkpoint.seconds = seconds;
    // The live tally is copied in just before the write, so that the file's orbits are those told
    // up to its point. This needs the orbits before a point to be told before the commit of that
    // point, and none after it.
    if (run.tally != nullptr) run.checkpoint.tally = *run.tally;
    std::string error;
    run.lastWriteHeld = writeProfileCheckpoint(run.checkpointPath, run.checkpoint, error);
    if (!run.lastWriteHeld) {
        if (run.hooks->checkpointFailed != nullptr) run.hooks->checkpointFailed(run.hooks->context, error);
    } else {
        // Moves on only after a write that held, so after a failure it still gives the count in
        // the previous file.
        run.writtenDecided = run.checkpoint.decided;
    }
    // Set after a failure too: the next try waits for a full interval instead of coming at the
    // next commit.
    run.lastWritten = std::chrono::steady_clock::now();
}

// The engine's commit callback: the searching phase at the first commit,
// the decided hook, the committed state and, at its interval, the
// checkpoint. Writes the run of context.
void onProfileCommit(void* context, std::int64_t rejects, ProfilePoint next, const DecidedBy& by) {
    // rejects is what this commit adds, not a running total. With 500 decided in the checkpoint,
    // commits of 200 and 300 tell the hook 200 and 300 and bring the checkpoint to 1000.
    ProfileRun& run = *static_cast<ProfileRun*>(context);
    if (run.firstCommit) {
        run.firstCommit = false;
        tellPhase(run, HeightPhase::searching);
    }
    if (run.hooks->decided != nullptr) run.hooks->decided(run.hooks->context, rejects, by);
    // Count, split by rule and point are all brought up to date before a write may happen, so the
    // file never pairs a new point with an old count.
    run.checkpoint.decided += rejects;
    addDecided(run.checkpoint.decidedBy, by);
    run.checkpoint.point = next;
    if (!run.checkpointPath.empty() && secondsSince(run.lastWritten) >= run.checkpointEvery) {
        // The time written is that of all runs: 100 seconds from earlier runs and 25 in this one
        // give 125.
        saveProfileCheckpoint(run, run.earlierSeconds + secondsSince(run.start));
    }
}

// Reads the checkpoint of run (when one is asked) into saved and fits it
// to space: false with the message when it is refused; resumed says whether
// one was read. Writes run and saved.
bool resumeProfile(ProfileRun& run, const ProfileSpace& space, ProfileCheckpoint& saved, bool& resumed,
                   std::string& message) {
    resumed = false;
    // Without a file saved keeps these starting values: nothing found, not finished, an empty
    // tally. The callers rely on it, as they read saved.found and saved.tally without asking
    // whether a checkpoint was read.
    saved = run.checkpoint;
    if (run.checkpointPath.empty()) return true;
    std::string reason;
    CheckpointFile file = readProfileCheckpoint(run.checkpointPath, saved, reason);
    if (file == CheckpointFile::read && !profileCheckpointFits(saved, run.checkpoint, space, reason)) {
        file = CheckpointFile::refused;
    }
    // Only a count's file has a first set here; the set found by a search is checked later, by
    // runSearchProfile. The check gets no stop flag, so any outcome but generates means that the
    // file cannot be used.
    if (file == CheckpointFile::read && saved.tally.hasFirst) {
        if (checkFoundSet(*run.list, saved.tally.first, nullptr) != CheckOutcome::generates) {
            reason = "is damaged (its first set does not generate Eq(" + std::to_string(run.list->n) +
                     ") when closed independently)";
            file = CheckpointFile::refused;
        }
    }
    if (file == CheckpointFile::refused) {
        message = "checkpoint " + shownInput(run.checkpointPath) + " " + reason + "; it is left as it is";
        return false;
    }
    resumed = file == CheckpointFile::read;
    if (resumed) {
        // Replaces the identity fields as well, which the fit has just shown to be equal. From
        // here commits add to the saved counts.
        run.checkpoint = saved;
        // The file already holds this state, so a run that ends before its first write can still
        // say what is on disk.
        run.writtenDecided = saved.decided;
        run.lastWriteHeld = true;
        run.earlierSeconds = saved.seconds;
    }
    return true;
}

// Each orbit at its least image: its size n! / |stabiliser| and its types,
// sorted within each run of equal heights (the larger type first, as the
// count of one height writes them), into the run's tally.
void onProfileOrbit(void* context, const Rank* four, std::int32_t stabiliser) {
    // Trace for n = 5 and a stabiliser of order 2: sets grows by 120 / 2 = 60, orbits by 1 and
    // byStabiliser[2] by 1. The order must be at least 1, for the division, and below
    // kStabiliserOrders, for the index.
    ProfileRun& run = *static_cast<ProfileRun*>(context);
    ProfileTally& tally = *run.tally;
    const EngineLattice& lattice = run.list->lattice;
    tally.sets += factorial(lattice.n) / stabiliser;
    ++tally.orbits;
    ++tally.byStabiliser[stabiliser];
    std::array<std::string, 4> names;
    for (int q = 0; q < 4; ++q) names[static_cast<std::size_t>(q)] = typeName(lattice, four[q]);
    // Walks over the runs of neighbouring equal heights. For heights 1,2,2,3 the runs are [0,1),
    // [1,3) and [3,4), so only the two middle names can change places. Sorting all four would lose
    // which name belongs to which height.
    for (int q = 0; q < 4;) {
        int end = q + 1;
        while (end < 4 && lattice.height[static_cast<std::size_t>(four[end])] ==
                              lattice.height[static_cast<std::size_t>(four[q])]) {
            ++end;
        }
        std::sort(names.begin() + q, names.begin() + end, std::greater<>());
        q = end;
    }
    ++tally.byType[names];
    // The first orbit told is kept. A resumed count has hasFirst from its file, so its first set
    // stays that of the earliest run.
    if (!tally.hasFirst) {
        tally.hasFirst = true;
        for (int q = 0; q < 4; ++q) tally.first[q] = four[q];
    }
}

}  // namespace

// No profile gives false, and so does 2,2,2,2 without a constraint. The same heights with a
// constraint, or 1,2,2,3 with none, give true.
bool ownProfileOrder(const ProfileSettings* profile) {
    return profile != nullptr && (!isUniform(profile->profile) || profile->constraint != ProfileConstraint::none);
}

ShapeFields profileShapeFields(const ProfileSettings& profile) {
    ShapeFields shape;
    shape.asked = true;
    shape.heights = profileText(profile.profile);
    shape.constraint = constraintName(profile.constraint);
    // True without a constraint and for containing; false for notAntichain alone.
    shape.candidatesFiltered = profile.constraint != ProfileConstraint::notAntichain;
    return shape;
}

// The heights stay separated by dots, so that heights 1,11 and 11,1 cannot run together into the
// same name.
std::string profileCheckpointFile(const std::string& file, const Profile& profile) {
    std::string tag = ".p" + profileText(profile);
    std::replace(tag.begin(), tag.end(), ',', '.');
    return taggedFileName(file, tag);
}

// Needs settings.profile to be set; the height is taken from the profile and not from settings.h.
// The order is fixed: prepare the space, name the run, read the checkpoint, then search or take
// over the saved verdict, check a found set, and write the checkpoint last.
SearchHeightResult runSearchProfile(const BatchList& list, const SearchHeightSettings& settings,
                                    const HeightHooks& hooks) {
    const ProfileSettings& asked = *settings.profile;
    const Profile& profile = asked.profile;
    SearchHeightResult result{};
    SearchRecord& record = result.record;
    // A profile's order and its counts keep 64 bits (profile_search.h),
    // enough up to n = 12; at n = 13 the candidates of a layer leave them,
    // so profiles stop at 12 until that order is widened too.
    if (list.n > 12) {
        result.end = HeightEnd::refused;
        result.message = "a height profile of mixed heights or with a constraint reaches n = 12, not " +
                         std::to_string(list.n) + "; give one height by --height";
        return result;
    }
    ProfileRun run;
    run.hooks = &hooks;
    run.list = &list;
    run.checkpointPath = settings.checkpoint;
    run.checkpointEvery = settings.checkpointEvery;
    // Filled by position, so a change in the order of the fields of HeightFacts must be followed
    // here and in runCountProfile.
    run.facts = HeightFacts{HeightPhase::layer, list.n, profile.heights[0], 0, list.count, 0, 0, false, 0,
                            profileText(profile)};
    tellPhase(run, HeightPhase::layer);
    // The request holds only a plain pointer to the space, so this owner must stay in scope until
    // the search has returned.
    const auto space = std::make_unique<ProfileSpace>();
    if (!prepareProfileSpace(*space, list.lattice, profile, asked.constraint, asked.containing)) {
        result.end = HeightEnd::internalError;
        result.message = "internal error: the layers of the profile " + profileText(profile) + " could not be prepared";
        return result;
    }
    record.n = list.n;
    record.h = profile.heights[0];
    const std::int64_t filtered = profileSpaceCandidates(*space);
    // A negative count from the space is no total; the record then takes the candidates of the
    // whole profile.
    record.candidates = filtered >= 0 ? filtered : profileCandidateTotal(profile);
    record.threads = settings.recordThreads;
    record.certificate.asked = settings.certificateAsked;
    record.shape = profileShapeFields(asked);
    // Rank 0 stands for no P, and the field is then left as profileShapeFields made it.
    if (asked.containing != 0) record.shape.contains = formatPartition(list.words[static_cast<std::size_t>(asked.containing)]);
    run.facts.candidates = record.candidates;

    // These must be set before resumeProfile, which compares the file with them.
    run.checkpoint.command = "search";
    run.checkpoint.n = list.n;
    run.checkpoint.heights = profileText(profile);
    run.checkpoint.constraint = constraintName(asked.constraint);
    run.checkpoint.contains = asked.containing;
    ProfileCheckpoint saved;
    bool resumed = false;
    if (!resumeProfile(run, *space, saved, resumed, result.message)) {
        result.end = HeightEnd::refused;
        return result;
    }
    const bool finished = resumed && saved.finished;
    run.facts.resumed = resumed;
    run.facts.decidedBefore = resumed ? saved.decided : 0;
    tellPhase(run, HeightPhase::ready);
    run.start = std::chrono::steady_clock::now();
    run.lastWritten = run.start;
    ProfileOutcome outcome;
    // A saved found set or a finished verdict needs no search. Finished without a set means NO; a
    // set means that the check below runs again, even when the file says finished.
    if (resumed && (saved.found || saved.finished)) {
        outcome.verdict = saved.found ? ProfileVerdict::found : ProfileVerdict::none;
        for (int q = 0; q < 4; ++q) {
            outcome.ranks[q] = saved.ranks[q];
            outcome.positions[q] = saved.positions[q];
        }
        outcome.next = saved.point;
    } else {
        tellPhase(run, HeightPhase::search);
        ProfileRequest request;
        request.space = space.get();
        request.threads = settings.threads;
        request.stop = hooks.stop;
        request.onCommit = onProfileCommit;
        request.context = &run;
        request.start = resumed ? saved.point : ProfilePoint{};
        outcome = runProfileSearch(request);
    }
    // A finished checkpoint gives its own time back unchanged, so asking again yields the same
    // record.
    record.seconds = finished ? saved.seconds : run.earlierSeconds + secondsSince(run.start);
    tellPhase(run, HeightPhase::searched);
    // The committed state is the checkpoint's: the decided count and the
    // split by rule of every run.
    record.rejected = run.checkpoint.decided;
    record.decidedBy = run.checkpoint.decidedBy;
    result.end = HeightEnd::answered;
    switch (outcome.verdict) {
        case ProfileVerdict::found: {
            // The set found is the candidate right after the rejected ones: with 41 rejected, in
            // all runs together, it is trial 42.
            record.trial = record.rejected + 1;
            record.members = 4;
            WideWord found[4];
            for (int q = 0; q < 4; ++q) {
                record.ranks[q] = outcome.ranks[q];
                found[q] = list.words[static_cast<std::size_t>(record.ranks[q])];
                record.set[q] = formatPartition(found[q]);
            }
            run.facts.trial = record.trial;
            tellPhase(run, HeightPhase::check);
            const CheckOutcome check = checkFoundSet(list, record.ranks, hooks.stop);
            if (check == CheckOutcome::fails) {
                // The blame depends on where the set came from: one read from the file means a
                // damaged checkpoint, one from this search a fault of the program. The return
                // comes before the final write, so the failing set is not saved.
                result.end = saved.found ? HeightEnd::refused : HeightEnd::internalError;
                result.message = std::string(saved.found ? "checkpoint damaged: " : "internal error: ") +
                                 "the set found for n = " + std::to_string(record.n) + " heights " +
                                 profileText(profile) + " (ranks " + std::to_string(record.ranks[0]) + "," +
                                 std::to_string(record.ranks[1]) + "," + std::to_string(record.ranks[2]) + "," +
                                 std::to_string(record.ranks[3]) + ") does not generate Eq(" +
                                 std::to_string(record.n) + ") when closed independently; no answer is given";
                return result;
            }
            // A stop during the check keeps the set but gives no answer. The checkpoint gets found
            // without finished, and the next run resumes at the check.
            const bool checkStopped = check == CheckOutcome::stopped;
            record.verdict = checkStopped ? "INTERRUPTED" : "YES";
            if (checkStopped) result.end = HeightEnd::checkStopped;
            run.checkpoint.found = true;
            run.checkpoint.finished = !checkStopped;
            for (int q = 0; q < 4; ++q) {
                run.checkpoint.ranks[q] = outcome.ranks[q];
                run.checkpoint.positions[q] = outcome.positions[q];
            }
            run.checkpoint.point = outcome.next;
            break;
        }
        case ProfileVerdict::none:
            record.verdict = "NO";
            run.checkpoint.finished = true;
            run.checkpoint.point = outcome.next;
            break;
        // The point is left at the last commit, where it agrees with the decided count; the final
        // write below saves that pair.
        case ProfileVerdict::stopped:
            record.verdict = "INTERRUPTED";
            break;
    }
    // A finished file is not written again. Every other end that gets here is saved, whatever the
    // interval.
    if (!settings.checkpoint.empty() && !finished) saveProfileCheckpoint(run, record.seconds);
    result.writtenRejected = run.writtenDecided;
    result.lastWriteHeld = run.lastWriteHeld;
    return result;
}

// The counterpart of runSearchProfile with a tally. The space is prepared without a constraint,
// and the orbit file of the settings is not used.
CountHeightResult runCountProfile(const BatchList& list, const CountHeightSettings& settings,
                                  const HeightHooks& hooks) {
    const Profile& profile = settings.profile->profile;
    CountHeightResult result{};
    CountRecord& record = result.record;
    // A profile's order and its counts keep 64 bits (profile_search.h),
    // enough up to n = 12; at n = 13 the candidates of a layer leave them,
    // so profiles stop at 12 until that order is widened too.
    if (list.n > 12) {
        result.end = HeightEnd::refused;
        result.message = "a height profile of mixed heights or with a constraint reaches n = 12, not " +
                         std::to_string(list.n) + "; give one height by --height";
        return result;
    }
    ProfileRun run;
    run.hooks = &hooks;
    run.list = &list;
    run.checkpointPath = settings.checkpoint;
    run.checkpointEvery = settings.checkpointEvery;
    run.facts = HeightFacts{HeightPhase::layer, list.n, profile.heights[0], 0, list.count, 0, 0, false, 0,
                            profileText(profile)};
    tellPhase(run, HeightPhase::layer);
    const auto space = std::make_unique<ProfileSpace>();
    if (!prepareProfileSpace(*space, list.lattice, profile, ProfileConstraint::none, 0)) {
        result.end = HeightEnd::internalError;
        result.message = "internal error: the layers of the profile " + profileText(profile) + " could not be prepared";
        return result;
    }
    record.n = list.n;
    record.h = profile.heights[0];
    record.candidates = profileCandidateTotal(profile);
    record.threads = settings.recordThreads;
    record.shape.asked = true;
    record.shape.heights = profileText(profile);
    run.facts.candidates = record.candidates;
    run.checkpoint.command = "count";
    run.checkpoint.n = list.n;
    run.checkpoint.heights = profileText(profile);
    run.checkpoint.constraint = "none";
    ProfileCheckpoint saved;
    bool resumed = false;
    if (!resumeProfile(run, *space, saved, resumed, result.message)) {
        result.end = HeightEnd::refused;
        return result;
    }
    const bool finished = resumed && saved.finished;
    run.facts.resumed = resumed;
    run.facts.decidedBefore = resumed ? saved.decided : 0;
    // The count goes on from the saved tally, or from an empty one when no file was read.
    // run.tally must point to it before the search starts, because onProfileOrbit writes through
    // that pointer without testing it.
    ProfileTally tally = saved.tally;
    run.tally = &tally;
    tellPhase(run, HeightPhase::ready);
    run.start = std::chrono::steady_clock::now();
    run.lastWritten = run.start;
    ProfileOutcome outcome;
    if (!finished) {
        tellPhase(run, HeightPhase::search);
        ProfileRequest request;
        request.space = space.get();
        request.threads = settings.threads;
        request.stop = hooks.stop;
        request.onCommit = onProfileCommit;
        request.context = &run;
        request.start = resumed ? saved.point : ProfilePoint{};
        request.counting = true;
        request.onOrbit = onProfileOrbit;
        outcome = runProfileSearch(request);
    }
    record.seconds = finished ? saved.seconds : run.earlierSeconds + secondsSince(run.start);
    tellPhase(run, HeightPhase::searched);
    const bool stopped = outcome.verdict == ProfileVerdict::stopped;
    // Set before the save, so that the last file says the count is complete. After a stop the flag
    // stays off and the next run goes on from the saved point.
    if (!stopped) run.checkpoint.finished = true;
    if (!settings.checkpoint.empty() && !finished) saveProfileCheckpoint(run, record.seconds);
    record.status = stopped ? "INTERRUPTED" : "COMPLETE";
    record.decided = run.checkpoint.decided;
    record.sets = tally.sets;
    record.orbits = tally.orbits;
    const std::int64_t nFactorial = factorial(list.n);
    // Going from large stabilisers down to 1 lists the orbit sizes in rising order: for n = 5,
    // order 2 gives size 60 before order 1 gives 120. Order 0 is left out, as it would divide by
    // zero.
    for (int k = kStabiliserOrders - 1; k >= 1; --k) {
        if (tally.byStabiliser[k] > 0) record.orbitSizes.emplace_back(nFactorial / k, tally.byStabiliser[k]);
    }
    for (const auto& [names, orbits] : tally.byType) record.byType.emplace_back(names, orbits);
    // The most frequent types come first, and equal counts are ordered by their names, larger
    // first. As each key of the map occurs once, no two entries tie completely, and the order
    // depends on the tally alone.
    std::stable_sort(record.byType.begin(), record.byType.end(), [](const auto& x, const auto& y) {
        return x.second != y.second ? x.second > y.second : x.first > y.first;
    });
    // When no set was counted the record has no first set, and the check phase is not told.
    if (tally.hasFirst) {
        record.members = 4;
        WideWord first[4];
        for (int q = 0; q < 4; ++q) {
            record.firstRanks[q] = tally.first[q];
            first[q] = list.words[static_cast<std::size_t>(record.firstRanks[q])];
            record.first[q] = formatPartition(first[q]);
        }
        tellPhase(run, HeightPhase::check);
        // Runs without the stop flag, so the first set of an interrupted count is checked too. The
        // checkpoint has been written by now; if the check fails, a later resume closes the same
        // set again and refuses the file.
        if (checkFoundSet(list, record.firstRanks, nullptr) != CheckOutcome::generates) {
            result.end = HeightEnd::internalError;
            result.message = "internal error: the first set counted for n = " + std::to_string(list.n) + " heights " +
                             profileText(profile) + " does not generate Eq(" + std::to_string(list.n) +
                             ") when closed independently; no answer is given";
            return result;
        }
    }
    result.end = HeightEnd::answered;
    result.writtenDecided = run.writtenDecided;
    result.lastWriteHeld = run.lastWriteHeld;
    return result;
}

// Begins the sum over profiles: addToCountAll once for each profile, then finishCountAll. Height 0
// and the heights "all" mark a record that belongs to no single profile.
CountAllTotal startCountAll(std::int32_t n, int threads) {
    CountAllTotal total;
    CountRecord& r = total.record;
    r.n = n;
    r.h = 0;
    r.status = "COMPLETE";
    r.threads = threads;
    r.shape.asked = true;
    r.shape.heights = "all";
    return total;
}

// Once overflow is set, the || skips further additions to sets and candidates, so both are
// meaningless from then on. The status of the profile is not looked at, and the total is called
// COMPLETE at the end, so only complete counts may be added.
void addToCountAll(CountAllTotal& total, const CountRecord& profile) {
    CountRecord& r = total.record;
    // A candidate total of -1 is one that left 64 bits already.
    total.overflow = total.overflow || __builtin_add_overflow(r.sets, profile.sets, &r.sets) ||
                     __builtin_add_overflow(r.candidates, profile.candidates, &r.candidates) ||
                     profile.candidates < 0;
    r.orbits += profile.orbits;
    r.decided += profile.decided;
    r.seconds += profile.seconds;
    // Orbits of equal size are merged across profiles: 3 orbits of size 60 from one and 4 from
    // another give 7.
    for (const auto& [size, orbits] : profile.orbitSizes) total.sizes[size] += orbits;
}

// False means that a total left its range and the record must not be used as an answer. The sizes
// are cleared and filled anew, so a second call does not list them twice.
bool finishCountAll(CountAllTotal& total) {
    CountRecord& r = total.record;
    r.status = "COMPLETE";
    r.orbitSizes.clear();
    for (const auto& [size, orbits] : total.sizes) r.orbitSizes.emplace_back(size, orbits);
    return !total.overflow;
}

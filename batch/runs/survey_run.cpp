// The survey (survey_run.h): the profiles one after the
// other, each decided by the engine's search of a profile
// (engine/profile_search.h) in the profile's candidate order, its YES closed
// again independently (verify.h) and, with --certificates, certified.
//
// The checkpoint (one file, replaced whole by replaceFileAtomically, its
// lock beside it as for search) holds the survey's question, the record of
// every finished profile (which a resumed survey gives again as it is,
// seconds included, without deciding the profile again) and, while a
// profile is being decided, its point: the prefix of the profile's order
// from which the search resumes and the candidates decided before it.
//
//   quartex-batch survey checkpoint 1
//   question <TAB> N <TAB> selection <TAB> constraint <TAB> certificates (0/1)
//   done <TAB> the record in TSV, list notation          (one per profile)
//   current <TAB> h1,h2,h3,h4 <TAB> p0,p1,p2 <TAB> decided <TAB> seconds
#include "survey_run.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "certificate_file.h"
#include "engine.h"
#include "engine_lattice.h"
#include "search_point.h"
#include "file_replace.h"
#include "memory_list.h"
#include "partition_text.h"
#include "profile_search.h"
#include "quoting.h"
#include "status.h"
#include "survey_record.h"
#include "found_check.h"

namespace {

constexpr const char* kSurveyCheckpointFirstLine = "quartex-batch survey checkpoint 1";

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string selectionText(const SurveyOptions& options) {
    switch (options.selection) {
        case SurveySelection::width: return "width " + std::to_string(options.width);
        case SurveySelection::consecutive: return "consecutive";
        case SurveySelection::all: break;
    }
    return "all";
}

// The state a survey keeps in its checkpoint.
struct SurveyState {
    std::vector<std::string> done;              // finished records, TSV list notation
    std::map<std::string, std::size_t> doneAt;  // heights text -> index in done
    bool hasCurrent = false;
    std::string currentHeights;
    ProfilePoint point;
    WideCount decided = 0;
    double seconds = 0.0;
};

// The text of the checkpoint for state.
std::string checkpointText(const std::string& question, const SurveyState& state) {
    std::string text = std::string(kSurveyCheckpointFirstLine) + "\n" + question + "\n";
    for (const std::string& line : state.done) text += "done\t" + line + "\n";
    if (state.hasCurrent) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.3f", state.seconds);
        text += "current\t" + state.currentHeights + "\t" + std::to_string(state.point.p[0]) + "," +
                std::to_string(state.point.p[1]) + "," + std::to_string(state.point.p[2]) + "\t" +
                formatCount(state.decided) + "\t" + seconds + "\n";
    }
    return text;
}

// Reads the checkpoint at path into state: true with state empty when there
// is no file; false with the refusal's text when the file is of another
// survey or is damaged.
bool readSurveyCheckpoint(const std::string& path, const std::string& question, bool withCertificate,
                          SurveyState& state, std::string& refusal) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return true;
    std::ifstream in(path);
    const std::string shown = "checkpoint " + shownInput(path);
    if (!in) {
        refusal = shown + " cannot be read";
        return false;
    }
    std::string line;
    if (!std::getline(in, line) || line != kSurveyCheckpointFirstLine) {
        refusal = shown + " is no survey checkpoint; it is left as it is";
        return false;
    }
    if (!std::getline(in, line) || line != question) {
        refusal = shown + " is of another survey (" + escapedInput(line) + "), not of this one (" + escapedInput(question) +
                  "); it is left as it is";
        return false;
    }
    const auto damaged = [&](const std::string& why) {
        refusal = shown + " is damaged (" + why + "); it is left as it is";
        return false;
    };
    while (std::getline(in, line)) {
        if (state.hasCurrent) return damaged("a line after the profile being decided");
        if (line.rfind("done\t", 0) == 0) {
            SurveyRecord record{};
            if (!parseSurveyLine(line.substr(5), withCertificate, record)) return damaged("a record that does not read");
            const std::string heights = profileText(record.profile);
            if (state.doneAt.count(heights) != 0) return damaged("a profile twice");
            state.doneAt[heights] = state.done.size();
            state.done.push_back(line.substr(5));
            continue;
        }
        if (line.rfind("current\t", 0) == 0) {
            std::istringstream fields(line.substr(8));
            std::string heights;
            std::string point;
            std::string decided;
            std::string seconds;
            if (!std::getline(fields, heights, '\t') || !std::getline(fields, point, '\t') ||
                !std::getline(fields, decided, '\t') || !std::getline(fields, seconds)) {
                return damaged("a short line of the profile being decided");
            }
            int p0 = 0;
            int p1 = 0;
            int p2 = 0;
            char rest = 0;
            WideCount count = 0;
            double time = 0;
            if (std::sscanf(point.c_str(), "%d,%d,%d%c", &p0, &p1, &p2, &rest) != 3 ||
                !parseCount(decided, count) || count < 0 ||
                std::sscanf(seconds.c_str(), "%lf%c", &time, &rest) != 1 || !(time >= 0)) {
                return damaged("a point that does not read");
            }
            state.hasCurrent = true;
            state.currentHeights = heights;
            state.point.p[0] = p0;
            state.point.p[1] = p1;
            state.point.p[2] = p2;
            state.decided = count;
            state.seconds = time;
            continue;
        }
        return damaged("an unknown line");
    }
    return true;
}

// A survey in progress: what the commit callback of one profile's search
// reads and writes.
struct SurveyRun {
    const SurveyOptions* options;
    const SurveySink* sink;
    std::string question;
    SurveyState state;
    WideCount committed = 0;  // of this profile, decided in this run up to state.point
    WideCount earlierDecided = 0;
    double earlierSeconds = 0.0;
    std::chrono::steady_clock::time_point start;
    std::chrono::steady_clock::time_point lastWritten;
    bool lastWriteHeld = true;
};

// Writes the checkpoint; a failure is reported and the survey goes on.
void saveSurveyCheckpoint(SurveyRun& run) {
    std::string error;
    run.lastWriteHeld = replaceFileAtomically(run.options->checkpoint, checkpointText(run.question, run.state), error);
    if (!run.lastWriteHeld && run.sink->checkpointFailed != nullptr) run.sink->checkpointFailed(run.sink->context, error);
    run.lastWritten = std::chrono::steady_clock::now();
}

// A commit of either search: the point reached and the candidates decided
// before it, kept for the checkpoint.
void commitSurvey(SurveyRun& run, WideCount rejects, ProfilePoint next) {
    run.committed += rejects;
    run.state.point = next;
    run.state.decided = run.earlierDecided + run.committed;
    if (!run.options->checkpoint.empty() && secondsSince(run.lastWritten) >= run.options->checkpointEvery) {
        run.state.seconds = run.earlierSeconds + secondsSince(run.start);
        saveSurveyCheckpoint(run);
    }
}

// The commit callback of the profile search, whose counts keep 64 bits
// (kSurveyMaxN).
void onSurveyCommit(void* context, std::int64_t rejects, ProfilePoint next, const DecidedBy&) {
    commitSurvey(*static_cast<SurveyRun*>(context), rejects, next);
}

// The same for four equal heights without a constraint, searched by the
// engine of one layer: its points are (i, j, k) of the prepared layer.
void onSurveyLayerCommit(void* context, WideCount rejects, SearchPoint next, const DecidedBy&) {
    commitSurvey(*static_cast<SurveyRun*>(context), rejects, ProfilePoint{{next.i, next.j, next.k}});
}

// What a profile's search came to, from either engine.
struct SurveyOutcome {
    bool found = false;
    bool stopped = false;
    Rank ranks[4] = {};
    WideCount rejected = 0;  // decided in this run before the verdict
};

// Four equal heights without a constraint: the profile's order is the
// layer's (profile-order rule, four equal heights), so the search of one
// height decides it, with the shortcuts that lean on one layer.
SurveyOutcome searchUniform(const BatchList& list, const Profile& profile, int threads, const std::atomic<bool>* stop,
                            SurveyRun& run, ProfilePoint start, bool& badStart) {
    EngineLayer layer;
    orderLayer(list.lattice, profile.heights[0], layer);
    SearchRequest request{profile.heights[0], threads, stop, onSurveyLayerCommit, &run,
                          SearchPoint{start.p[0], start.p[1], start.p[2]}, &list.lattice, &layer};
    if (start.p[0] == 0) request.start = SearchPoint{1, 2, 3};
    badStart = !isSearchPoint(layer, request.start);
    SurveyOutcome out;
    if (badStart) return out;
    // The engine reports the candidates before its start first; they are
    // the earlier runs', counted there already.
    const WideCount before = candidatesBefore(layer, request.start);
    run.committed = -before;
    const SearchOutcome outcome = runSearchEngine(request);
    out.found = outcome.verdict == SearchVerdict::found;
    out.stopped = outcome.verdict == SearchVerdict::stopped;
    badStart = outcome.verdict == SearchVerdict::badStart;
    out.rejected = outcome.rejected - before;
    if (out.found) {
        for (int q = 0; q < 4; ++q) out.ranks[q] = layer.ranks[static_cast<std::size_t>(outcome.position[q])];
    }
    return out;
}

std::string certificatePath(const SurveyOptions& options, const Profile& profile, Rank fixed) {
    std::string name = "survey-" + std::to_string(options.n);
    for (const std::int32_t h : profile.heights) name += "-" + std::to_string(h);
    if (options.notAntichain) name += "-not-antichain";
    if (fixed != 0) name += "-containing-r" + std::to_string(fixed);
    return (std::filesystem::path(options.certificates) / (name + ".certificate")).string();
}

// A refusal's message, for runSurvey's callers to give.
SurveyEnd refused(std::string& message, const std::string& why) {
    message = why;
    return SurveyEnd::refused;
}

}  // namespace

std::vector<Profile> surveyProfiles(const SurveyOptions& options, std::int32_t heightOfP) {
    std::vector<Profile> profiles;
    if (options.n < kMinN) return profiles;
    Profile p = firstProfile(options.n);
    do {
        // Block counts n - h in the same places: their spread is h4 - h1.
        const std::int32_t spread = p.heights[3] - p.heights[0];
        if (options.selection == SurveySelection::width && spread > options.width) continue;
        if (options.selection == SurveySelection::consecutive &&
            !(p.heights[1] == p.heights[0] + 1 && p.heights[2] == p.heights[1] + 1 && p.heights[3] == p.heights[2] + 1)) {
            continue;
        }
        if (options.notAntichain && spread == 0) continue;
        if (heightOfP != 0 && p.heights[0] != heightOfP && p.heights[1] != heightOfP && p.heights[2] != heightOfP &&
            p.heights[3] != heightOfP) {
            continue;
        }
        profiles.push_back(p);
    } while (nextProfile(p));
    return profiles;
}

SurveyEnd runSurvey(const SurveyOptions& options, const BatchList& list, const std::atomic<bool>* stop,
                    const SurveySink& sink, std::string& message) {
    if (options.n > kSurveyMaxN) {
        return refused(message, "a survey reaches n = " + std::to_string(kSurveyMaxN) + ", not " +
                                    std::to_string(options.n) + " (its profiles of mixed heights keep 64-bit counts)");
    }
    Rank fixed = 0;
    std::string constraint = options.notAntichain ? "not-antichain" : "none";
    if (!options.containing.empty()) {
        WideWord word{};
        std::string reason;
        if (!parseBatchPartition(options.containing, options.n, word, reason)) {
            return refused(message, "--containing: " + quotedInput(options.containing) + " is no partition of {1,...," +
                                std::to_string(options.n) + "}: " + reason);
        }
        fixed = rankOfWord(list, word);
        const std::int32_t h = list.lattice.height[static_cast<std::size_t>(fixed)];
        if (h == 0 || h == options.n - 1) {
            return refused(message, "--containing: " + shownInput(options.containing) + " is the " +
                                (h == 0 ? "bottom" : "top") +
                                ", which no generating set holds (it adds nothing to a closure, and no 3 partitions "
                                "generate Eq(N))");
        }
        constraint = "containing " + formatPartition(word);
    }
    const std::int32_t heightOfP = fixed == 0 ? 0 : list.lattice.height[static_cast<std::size_t>(fixed)];
    const std::vector<Profile> profiles = surveyProfiles(options, heightOfP);
    const bool withCertificate = !options.certificates.empty();

    SurveyRun run{};
    run.options = &options;
    run.sink = &sink;
    run.question = "question\t" + std::to_string(options.n) + "\t" + selectionText(options) + "\t" + constraint + "\t" +
                   (withCertificate ? "1" : "0");
    if (!options.checkpoint.empty()) {
        std::string refusal;
        if (!readSurveyCheckpoint(options.checkpoint, run.question, withCertificate, run.state, refusal)) {
            return refused(message, refusal);
        }
    }
    const ProfileConstraint kind = fixed != 0 ? ProfileConstraint::containing
                                   : options.notAntichain ? ProfileConstraint::notAntichain
                                                          : ProfileConstraint::none;
    // The checkpoint is checked whole before anything is written: its
    // records are of this survey's profiles, and the point of the profile
    // being decided is a point of that profile's order.
    for (const auto& [heights, at] : run.state.doneAt) {
        bool listed = false;
        for (const Profile& p : profiles) listed = listed || profileText(p) == heights;
        if (!listed) {
            return refused(message, "checkpoint " + shownInput(options.checkpoint) + " is damaged (a record of the profile " +
                                escapedInput(heights) + ", which is not in this survey); it is left as it is");
        }
    }
    if (run.state.hasCurrent) {
        const Profile* current = nullptr;
        for (const Profile& p : profiles) {
            if (profileText(p) == run.state.currentHeights) current = &p;
        }
        bool sound = current != nullptr && run.state.doneAt.count(run.state.currentHeights) == 0;
        if (sound && kind == ProfileConstraint::none && isUniform(*current)) {
            EngineLayer layer;
            orderLayer(list.lattice, current->heights[0], layer);
            const ProfilePoint q = run.state.point;
            sound = (q.p[0] == 0 && q.p[1] == 0 && q.p[2] == 0) || isSearchPoint(layer, SearchPoint{q.p[0], q.p[1], q.p[2]});
            sound = sound && (q.p[0] == 0 || candidatesBefore(layer, SearchPoint{q.p[0], q.p[1], q.p[2]}) == run.state.decided);
        } else if (sound) {
            ProfileSpace space;
            sound = prepareProfileSpace(space, list.lattice, *current, kind, fixed) && isProfilePoint(space, run.state.point);
        }
        if (!sound) {
            return refused(message, "checkpoint " + shownInput(options.checkpoint) + " is damaged (its point " +
                                escapedInput(run.state.currentHeights) +
                                " is no point of a profile of this survey left to decide); it is left as it is");
        }
    }
    if (sink.begin != nullptr && !sink.begin(sink.context, withCertificate)) return SurveyEnd::outputFailure;

    int index = 0;
    for (const Profile& profile : profiles) {
        ++index;
        const std::string heights = profileText(profile);
        const auto finished = run.state.doneAt.find(heights);
        if (finished != run.state.doneAt.end()) {
            SurveyRecord record{};
            if (!parseSurveyLine(run.state.done[finished->second], withCertificate, record)) {
                message = "a record of the checkpoint read at the start no longer reads";
                return SurveyEnd::internalError;
            }
            if (!sink.record(sink.context, record)) return SurveyEnd::outputFailure;
            continue;
        }
        const bool uniform = kind == ProfileConstraint::none && isUniform(profile);
        ProfileSpace space;
        if (!uniform && !prepareProfileSpace(space, list.lattice, profile, kind, fixed)) {
            message = "the profile " + heights + " of n = " + std::to_string(options.n) + " cannot be searched";
            return SurveyEnd::internalError;
        }
        SurveyRecord record{};
        record.profile = profile;
        record.constraint = constraint;
        record.threads = options.threads;
        record.certificate.asked = withCertificate;
        const std::int64_t filtered = uniform ? profileCandidateTotal(profile) : profileSpaceCandidates(space);
        record.candidatesFiltered = filtered >= 0;
        record.candidates = filtered >= 0 ? filtered : profileCandidateTotal(profile);

        // Resumed where the checkpoint left this profile, else from its start.
        ProfilePoint start;
        run.earlierDecided = 0;
        run.earlierSeconds = 0.0;
        const bool resumed = run.state.hasCurrent && run.state.currentHeights == heights;
        if (resumed) {
            start = run.state.point;
            run.earlierDecided = run.state.decided;
            run.earlierSeconds = run.state.seconds;
        } else {
            run.state.point = start;
            run.state.decided = 0;
            run.state.seconds = 0.0;
        }
        run.state.hasCurrent = true;
        run.state.currentHeights = heights;
        run.committed = 0;
        if (sink.profileStarts != nullptr) {
            sink.profileStarts(sink.context, profile, index, static_cast<int>(profiles.size()));
        }
        run.start = std::chrono::steady_clock::now();
        run.lastWritten = run.start;
        SurveyOutcome outcome;
        if (uniform) {
            bool badStart = false;
            outcome = searchUniform(list, profile, options.threads, stop, run, start, badStart);
            if (badStart) {
                message = "the search of profile " + heights + " refused its start";
                return SurveyEnd::internalError;
            }
        } else {
            ProfileRequest request;
            request.space = &space;
            request.threads = options.threads;
            request.stop = stop;
            request.onCommit = onSurveyCommit;
            request.context = &run;
            request.start = start;
            const ProfileOutcome found = runProfileSearch(request);
            outcome.found = found.verdict == ProfileVerdict::found;
            outcome.stopped = found.verdict == ProfileVerdict::stopped;
            outcome.rejected = found.rejected;
            for (int q = 0; q < 4; ++q) outcome.ranks[q] = found.ranks[q];
        }
        record.seconds = run.earlierSeconds + secondsSince(run.start);
        run.state.seconds = record.seconds;

        bool stopped = outcome.stopped;
        if (outcome.found) {
            WideWord found[4];
            for (int q = 0; q < 4; ++q) {
                record.ranks[q] = outcome.ranks[q];
                found[q] = list.words[static_cast<std::size_t>(outcome.ranks[q])];
                record.set[q] = formatPartition(found[q]);
            }
            // A YES goes into papers: closed again, independently of the
            // engine, before it is reported.
            const CheckOutcome check = checkFoundSet(list, record.ranks, stop);
            if (check == CheckOutcome::fails) {
                message = "the set found for n = " + std::to_string(options.n) + " profile " + heights + " (ranks " +
                          std::to_string(record.ranks[0]) + "," + std::to_string(record.ranks[1]) + "," +
                          std::to_string(record.ranks[2]) + "," + std::to_string(record.ranks[3]) +
                          ") does not generate Eq(" + std::to_string(options.n) +
                          ") when closed independently; no answer is given";
                return SurveyEnd::internalError;
            }
            stopped = check == CheckOutcome::stopped;
            if (!stopped) {
                record.verdict = "YES";
                record.members = 4;
                record.rejected = run.earlierDecided + outcome.rejected;
                record.trial = record.rejected + 1;
                if (withCertificate) {
                    const int status = issueCertificate(list, record.ranks, certificatePath(options, profile, fixed),
                                                        record.certificate, options.notation);
                    if (status != kAnsweredStatus) {
                        return status == kOutputFailureStatus ? SurveyEnd::certificateFailure : SurveyEnd::internalError;
                    }
                }
            }
        } else if (!stopped) {
            record.verdict = "NO";
            record.rejected = run.earlierDecided + outcome.rejected;
        }
        if (stopped) {
            // The candidates committed in order before the stop; the next run
            // goes on from the point they reached.
            record.verdict = "INTERRUPTED";
            record.members = 0;
            record.rejected = run.state.decided;
            if (!options.checkpoint.empty()) saveSurveyCheckpoint(run);
            if (!sink.record(sink.context, record)) return SurveyEnd::outputFailure;
            message = "interrupted at n = " + std::to_string(options.n) + " profile " + heights + " after " +
                      formatCount(record.rejected) + " of " + formatCount(record.candidates) + " candidates" +
                      (options.checkpoint.empty() ? ""
                       : run.lastWriteHeld       ? "; the checkpoint holds every profile decided and this point"
                                                 : "; the checkpoint could not be written");
            return SurveyEnd::stopped;
        }
        SurveyRecord kept = record;
        kept.certificate.asked = withCertificate;
        run.state.done.push_back(formatSurveyRecord(kept, RecordFormat::tsv, Notation::list));
        run.state.doneAt[heights] = run.state.done.size() - 1;
        run.state.hasCurrent = false;
        if (!options.checkpoint.empty()) saveSurveyCheckpoint(run);
        if (!sink.record(sink.context, record)) return SurveyEnd::outputFailure;
    }
    return SurveyEnd::answered;
}

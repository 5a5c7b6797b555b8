// A signal at any moment of a run under mpirun gives rank 0's record (and
// the checkpoint) and an orderly end. Each signal comes at an event of the
// run, never after a time: right at the start (a rank runs, before any
// output), at the first line on standard error, after the first checkpoint
// is written. mpirun passes a signal on to the ranks a second after it gets
// one and kills them a second after that, so the same events are also
// signalled to every rank at once, as srun and scancel do, which reaches
// the ranks in the phase the event names. The script mpi_signal_at.sh
// (beside this file) starts the job, waits for the event and signals.
// Skipped when the program is built without MPI or mpirun is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "harness.h"
#include "records.h"

namespace {

const std::string kMpiexec = MPIEXEC;
const std::string kSignalScript = MPI_SIGNAL_SCRIPT;

std::string whyNoMpi() {
    if (kMpiexec.empty()) return "quartex-batch is built without MPI";
    if (!std::filesystem::exists(kMpiexec)) return kMpiexec + " is missing";
    return "";
}

// Where the signal goes: to mpirun, or to every rank at once.
enum class Target { mpirun, ranks };

// The event that lets the signal go (mpi_signal_at.sh's EVENT and VALUE).
struct Event {
    std::string name;   // rank, stderr or file
    std::string value;  // the process name, unused, or the file
};

// Runs quartex-batch with the arguments under mpirun with three processes
// in folder, and sends SIGTERM to target when event happens. The status is
// the job's; 125 when the job ended before the event.
ProcessResult runSignalledAt(const std::filesystem::path& folder, Target target, const Event& event,
                             const std::vector<std::string>& arguments) {
    RunOptions options;
    options.arguments = {kSignalScript, "TERM", target == Target::ranks ? "ranks" : "mpirun", event.name, event.value,
                         kMpiexec,      "--oversubscribe", "-x", "ASAN_OPTIONS=detect_leaks=0"};
    if (geteuid() == 0) options.arguments.push_back("--allow-run-as-root");
    for (const std::string& a : {std::string("-np"), std::string("3"), builtProgram("quartex-batch")}) {
        options.arguments.push_back(a);
    }
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.folder = folder.string();
    options.timeout = std::chrono::milliseconds(240000);
    return runProgram("/bin/bash", options);
}

// A search that a signal is to stop: its command, and the set it finds
// (the trial and the candidates of its record). Every event here comes long
// before the set, so a run ends INTERRUPTED, or, were it ever to outrun its
// signal, with that set: a full record either way, never none.
struct Stopped {
    std::string n, h;
    std::string candidates;
    std::string trialOfTheSet;
};

// The search of height 6 of n = 11: its set comes some seconds into a run
// of two workers; each process builds its list and its layer in a fraction
// of a second.
const Stopped kEleven{"11", "6", "25031121117229810", "162086378290"};

// The search of height 6 of n = 12: its set comes minutes into a run of two
// workers; a worker prepares the view of the layer for seconds before its
// first unit, so rank 0 can never wait for its answers after a signal.
const Stopped kTwelve{"12", "6", "4251635309395735855", "4728409361887"};

// One run of the chain: where the signal goes, at which event, and whether
// progress is shown (the first line on standard error is then a phase line
// or the resumption's; with --quiet it is the resumption's alone).
struct Moment {
    const char* what;
    Target target;
    Event event;
    bool quiet;
};

// The chain of runs of search on one checkpoint, the first from nothing:
// every run gives one record, INTERRUPTED (with the place the next run
// resumes from, as it says) or the found set, and leaves the checkpoint
// usable.
void runChain(const Stopped& search, const std::vector<Moment>& moments) {
    const std::string checkpoint = "h" + search.h + ".checkpoint";
    const std::string nh = "n = " + search.n + " h = " + search.h;
    TempFolder folder;
    long long before = 0;  // the candidates decided by the runs so far
    for (const Moment& moment : moments) {
        std::vector<std::string> arguments = {"search",       search.n,   "--height",           search.h, "--threads", "1",
                                              "--checkpoint", checkpoint, "--checkpoint-every", "0.01"};
        if (moment.quiet) arguments.push_back("--quiet");
        const ProcessResult run = runSignalledAt(folder.path(), moment.target, moment.event, arguments);
        SCOPED_TRACE(nh + ": " + moment.what);
        ASSERT_TRUE(run.exited) << run.describe() << run.err;
        const std::vector<std::string> lines = splitLines(run.out);
        ASSERT_EQ(lines.size(), 2U) << run.describe() << "\n" << run.out << run.err;  // the header and the record
        const std::vector<std::string> f = splitTabs(lines[1]);
        ASSERT_EQ(f.size(), kSearchFields) << lines[1];
        EXPECT_EQ(f[0] + " " + f[1] + " " + f[4], search.n + " " + search.h + " " + search.candidates);
        if (f[2] == "YES") {
            EXPECT_EQ(f[3], search.trialOfTheSet) << lines[1];
            return;  // decided: there is nothing left to stop
        }
        ASSERT_EQ(f[2], "INTERRUPTED") << lines[1] << run.err;
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.status, 125) << "the job ended before the event: " << run.err;
        const long long rejected = std::stoll(f[5]);
        EXPECT_GE(rejected, before) << "a run lost what the checkpoint held";
        if (!moment.quiet && &moment != &moments.front()) {
            EXPECT_NE(run.err.find("resuming " + nh + " from " + checkpoint + ": " + std::to_string(before) + " of "),
                      std::string::npos)
                << run.err;
        }
        EXPECT_NE(run.err.find("interrupted at " + nh + " after " + f[5] + " of " + search.candidates +
                               " candidates; the checkpoint holds the place to resume from"),
                  std::string::npos)
            << run.err;
        before = rejected;
    }
}

const Event kStart{"rank", "quartex-batch"};
const Event kFirstLine{"stderr", "-"};
const Event kFirstCheckpoint{"file", "h6.checkpoint"};

// Each event signalled to mpirun, which passes SIGTERM on a second later, so
// that the ranks may be anywhere from MPI_Init to the search; and to every
// rank at once at the first line on standard error (rank 0 about to search,
// the workers waiting for units or still building their lists). Signalled
// at once, a rank that has not yet reached main would end by the signal, so
// only mpirun is signalled right at the start.
TEST(BatchMpiStop, EveryMomentGivesARecordAndKeepsTheCheckpoint) {
    const std::string why = whyNoMpi();
    if (!why.empty()) GTEST_SKIP() << why;
    runChain(kEleven, {
                          {"mpirun, after the first checkpoint", Target::mpirun, kFirstCheckpoint, true},
                          {"mpirun, at the first line on standard error", Target::mpirun, kFirstLine, false},
                          {"mpirun, right at the start", Target::mpirun, kStart, true},
                          {"every rank, at the first line on standard error", Target::ranks, kFirstLine, false},
                          {"mpirun, right at the start, once more", Target::mpirun, kStart, true},
                      });
}

// After the first checkpoint of n = 12 rank 0 searches while its workers
// still prepare the layer, which takes seconds and looks at no message: the
// record must not wait for them. Signalled to every rank at once, and to
// mpirun, which kills the ranks two seconds after it gets the signal.
TEST(BatchMpiStop, ARecordDoesNotWaitForWorkersThatPrepare) {
    const std::string why = whyNoMpi();
    if (!why.empty()) GTEST_SKIP() << why;
    runChain(kTwelve, {
                          {"every rank, after the first checkpoint", Target::ranks, kFirstCheckpoint, true},
                          {"mpirun, at the first line on standard error", Target::mpirun, kFirstLine, false},
                      });
    runChain(kTwelve, {{"mpirun, after the first checkpoint", Target::mpirun, kFirstCheckpoint, true}});
}

// count stops the same way; its workers send the orbits of each unit with
// its result, and a worker that rank 0 gave up after the stop still has
// them taken, so that every rank ends. The count of height 5 of n = 10
// takes weeks.
TEST(BatchMpiStop, ACountStoppedAtAnyMomentGivesItsRecord) {
    const std::string why = whyNoMpi();
    if (!why.empty()) GTEST_SKIP() << why;
    const std::vector<std::string> count = {"count", "10", "--height", "5", "--threads", "1", "--quiet",
                                            "--checkpoint", "c.checkpoint", "--checkpoint-every", "0.01"};
    const std::vector<Moment> moments = {
        {"every rank, after the first checkpoint", Target::ranks, {"file", "c.checkpoint"}, true},
        {"mpirun, right at the start", Target::mpirun, {"rank", "quartex-batch"}, true},
    };
    TempFolder folder;
    long long before = 0;
    for (const Moment& moment : moments) {
        const ProcessResult run = runSignalledAt(folder.path(), moment.target, moment.event, count);
        SCOPED_TRACE(moment.what);
        ASSERT_TRUE(run.exited) << run.describe() << run.err;
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.status, 125) << "the job ended before the event: " << run.err;
        const std::vector<std::string> lines = splitLines(run.out);
        ASSERT_EQ(lines.size(), 2U) << run.describe() << "\n" << run.out << run.err;
        const std::vector<std::string> f = splitTabs(lines[1]);
        ASSERT_EQ(f.size(), 13U) << lines[1];
        EXPECT_EQ(f[0] + " " + f[1] + " " + f[2], "10 5 INTERRUPTED") << lines[1];
        const long long decided = std::stoll(f[10]);
        EXPECT_GE(decided, before) << "a run lost what the checkpoint held";
        EXPECT_NE(run.err.find("interrupted at n = 10 h = 5 after " + f[10] + " of "), std::string::npos) << run.err;
        before = decided;
    }
}

}  // namespace

// quartex-batch under mpirun: one search across processes gives the records
// of one process, only rank 0 writes, and a signal to mpirun ends the run
// with the record of the interrupted height. Skipped when the program is
// built without MPI or mpirun is missing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "harness.h"
#include "records.h"

namespace {

// mpirun's path as CMake found it; empty in a build without MPI.
const std::string kMpiexec = MPIEXEC;

// Why MPI tests cannot run here, or "" when they can.
std::string whyNoMpi() {
    if (kMpiexec.empty()) return "quartex-batch is built without MPI";
    if (!std::filesystem::exists(kMpiexec)) return kMpiexec + " is missing";
    return "";
}

// The options of mpirun for every run: more processes than cores; as
// root, which Open MPI refuses unless told; and no leak report at the end
// of a rank in a build with the sanitizers, since Open MPI keeps some of its
// start-up allocations to the end (a leak of the program's own shows in the
// single-process tests, which start no MPI).
std::vector<std::string> mpirunOptions() {
    std::vector<std::string> options = {"--oversubscribe", "-x", "ASAN_OPTIONS=detect_leaks=0"};
    if (geteuid() == 0) options.push_back("--allow-run-as-root");
    return options;
}

// The candidates decided that a checkpoint file holds (its rejected count,
// or a count's decided count), or -1 while it cannot be read.
long long checkpointDecided(const std::string& checkpoint) {
    std::ifstream in(checkpoint);
    for (std::string line; std::getline(in, line);) {
        for (const std::string key : {"rejected ", "decided "}) {
            if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size()));
        }
    }
    return -1;
}

// An event for RunOptions::signalWhen: the checkpoint holds more decided
// candidates than it did now (or is written for the first time with some):
// rank 0 has committed the answer of a worker's unit, so the workers have
// built the list and their view of the layer and are searching.
std::function<bool()> checkpointGrows(const std::string& checkpoint) {
    const long long before = checkpointDecided(checkpoint);
    return [checkpoint, before] { return checkpointDecided(checkpoint) > std::max(before, 0LL); };
}

// Runs quartex-batch with the arguments under mpirun with P processes, in
// the given folder; with signalAfterFile, the signal comes signalAfter after
// that checkpoint has grown (checkpointGrows).
ProcessResult runUnderMpiIn(const std::filesystem::path& folder, int processes, const std::vector<std::string>& arguments,
                            int signal = 0, std::chrono::milliseconds signalAfter = std::chrono::milliseconds(0),
                            const std::string& signalAfterFile = "") {
    RunOptions options;
    options.arguments = mpirunOptions();
    for (const std::string& a : {std::string("-np"), std::to_string(processes), builtProgram("quartex-batch")}) {
        options.arguments.push_back(a);
    }
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.folder = folder.string();
    options.timeout = std::chrono::milliseconds(240000);
    options.signal = signal;
    options.signalAfter = signalAfter;
    if (!signalAfterFile.empty()) options.signalWhen = checkpointGrows(signalAfterFile);
    return runProgram(kMpiexec, options);
}

// The same in a fresh folder, which must be left empty.
ProcessResult runUnderMpi(int processes, const std::vector<std::string>& arguments, int signal = 0,
                          std::chrono::milliseconds signalAfter = std::chrono::milliseconds(0),
                          const std::string& signalAfterFile = "") {
    TempFolder folder;
    ProcessResult result = runUnderMpiIn(folder.path(), processes, arguments, signal, signalAfter, signalAfterFile);
    EXPECT_TRUE(folderEntries(folder.path()).empty()) << "files left in the working folder";
    return result;
}

ProcessResult runAlone(const std::vector<std::string>& arguments) { return runBatchInFreshFolder(arguments); }

// The records of n as one process gives them, without times: from the
// stored records for n = 8 and 9, else from a run of the program.
std::vector<std::string> singleProcessRecords(int n) {
    std::vector<std::string> records;
    if (n >= 8) return storedRecords(n);
    const ProcessResult run = runAlone({"search", std::to_string(n), "--quiet"});
    EXPECT_EQ(run.status, 0) << run.describe() << run.err;
    const std::vector<std::string> lines = splitLines(run.out);
    for (std::size_t q = 1; q < lines.size(); ++q) records.push_back(withoutTimes(lines[q]));
    return records;
}

// Every height of n = 4 to 8 with P processes: the records of one process;
// with one thread per worker the threads field counts the workers.
class BatchMpi : public ::testing::TestWithParam<int> {};

TEST_P(BatchMpi, EveryHeightGivesTheSingleProcessRecords) {
    const std::string why = whyNoMpi();
    if (!why.empty()) GTEST_SKIP() << why;
    const int processes = GetParam();
    for (int n = 4; n <= 8; ++n) {
        const ProcessResult run = runUnderMpi(processes, {"search", std::to_string(n), "--threads", "1", "--quiet"});
        ASSERT_EQ(run.status, 0) << run.describe() << run.err;
        const std::vector<std::string> expected = singleProcessRecords(n);
        const std::vector<std::string> lines = splitLines(run.out);
        ASSERT_EQ(lines.size(), expected.size() + 1) << run.out;
        EXPECT_EQ(lines[0].substr(0, 2), "n\t");
        for (std::size_t q = 0; q < expected.size(); ++q) {
            EXPECT_EQ(withoutTimes(lines[q + 1]), expected[q]) << "n=" << n << " with " << processes << " processes";
            EXPECT_EQ(splitTabs(lines[q + 1]).at(kThreadsField), std::to_string(processes == 1 ? 1 : processes - 1))
                << "threads";
        }
        // How the candidates were decided does not depend on the processes
        // either (but for the split between remembered sublattices and
        // closures), nor does the audit's sample (audited: at the default
        // share, 1e-4 up to n = 7, a few to tens of candidates a height).
        const ProcessResult alone = runAlone({"search", std::to_string(n), "--quiet"});
        const std::vector<std::string> own = splitLines(alone.out);
        ASSERT_EQ(own.size(), lines.size()) << alone.out;
        for (std::size_t q = 1; q < own.size(); ++q) {
            if (n == 8) {
                EXPECT_EQ(agreedDecidedBy(lines[q]), agreedDecidedBy(own[q])) << "n=8 h=" << q << " with " << processes;
            }
            EXPECT_EQ(auditFields(lines[q]), auditFields(own[q])) << "n=" << n << " h=" << q << " with " << processes;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Processes, BatchMpi, ::testing::Values(1, 2, 3));

// n = 9, every height, with two and three processes: the stored records.
// Its long height 3 has units that run out of their time and go back in
// pieces.
class BatchMpiNine : public ::testing::TestWithParam<int> {};

TEST_P(BatchMpiNine, EveryHeightGivesTheStoredRecords) {
    const std::string why = whyNoMpi();
    if (!why.empty()) GTEST_SKIP() << why;
    const int processes = GetParam();
    const ProcessResult run = runUnderMpi(processes, {"search", "9", "--threads", "1", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.describe() << run.err;
    const std::vector<std::string> expected = singleProcessRecords(9);
    const std::vector<std::string> lines = splitLines(run.out);
    ASSERT_EQ(lines.size(), expected.size() + 1) << run.out;
    for (std::size_t q = 0; q < expected.size(); ++q) EXPECT_EQ(withoutTimes(lines[q + 1]), expected[q]);
}

INSTANTIATE_TEST_SUITE_P(Processes, BatchMpiNine, ::testing::Values(2, 3));

// Only rank 0 writes: the other commands and the refusals come once, as
// from one process.
TEST(BatchMpiOutput, OnlyRankZeroWrites) {
    const std::string why = whyNoMpi();
    if (!why.empty()) GTEST_SKIP() << why;
    const std::vector<std::vector<std::string>> cases = {
        {"list", "4"},
        {"generates", "4", "1 0 2 3 4 0", "12|34", "123|4", "13|24"},
        {"search", "6", "--height", "5"},
        {"frobnicate"},
        {"--version"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        const ProcessResult alone = runAlone(arguments);
        const ProcessResult run = runUnderMpi(3, arguments);
        // The seconds differ between runs (by milliseconds under a sanitizer).
        EXPECT_EQ(withColumnsBlanked(run.out, {"seconds"}), withColumnsBlanked(alone.out, {"seconds"})) << arguments[0];
        EXPECT_EQ(run.err.find(alone.err), run.err.rfind(alone.err)) << arguments[0] << " said twice: " << run.err;
        EXPECT_EQ(run.status == 0, alone.status == 0) << arguments[0] << ": " << run.describe() << run.err;
    }
}

// When the signals of these tests reach mpirun: eight seconds after rank 0
// has written a checkpoint with candidates decided by the workers (with
// --checkpoint-every 0.1), however long three processes on two cores took
// to build the list and the layer (seconds, many more on a loaded machine
// or in a sanitizer build). The eight seconds are for a worker slower than
// the one that answered first: each builds the list too, and does not look
// for a signal meanwhile (it stops preparing its view of the layer on a
// signal). A signal before they are done may end the job without a record:
// rank 0 waits for their answers, and mpirun ends the ranks that do not
// exit soon after it forwards the signal.
constexpr std::chrono::milliseconds kMpiSignalAfter{8000};

// SIGTERM to mpirun reaches every rank: rank 0 writes the record of the
// running height as INTERRUPTED, says so on standard error and ends with
// status 143. Open MPI's mpirun ends with status 1 for any job it was told
// to end, whatever the ranks return.
TEST(BatchMpiSignal, SigtermStopsTheRunWithAnInterruptedRecord) {
    const std::string why = whyNoMpi();
    if (!why.empty()) GTEST_SKIP() << why;
    TempFolder elsewhere;
    const std::string checkpoint = (elsewhere / "h5.checkpoint").string();
    const ProcessResult run = runUnderMpi(3,
                                          {"search", "12", "--height", "5", "--threads", "1", "--quiet", "--checkpoint",
                                           checkpoint, "--checkpoint-every", "0.1"},
                                          SIGTERM, kMpiSignalAfter, checkpoint);
    ASSERT_TRUE(run.exited) << run.describe();
    EXPECT_NE(run.status, 0) << run.err;
    const std::vector<std::string> lines = splitLines(run.out);
    ASSERT_EQ(lines.size(), 2U) << run.describe() << run.out << run.err;  // header, the interrupted h = 5
    const std::vector<std::string> f = splitTabs(lines[1]);
    ASSERT_EQ(f.size(), kSearchFields);
    EXPECT_EQ(f[1], "5");
    EXPECT_EQ(f[2], "INTERRUPTED");
    EXPECT_EQ(f[3], "");
    EXPECT_NE(run.err.find("interrupted at n = 12 h = 5 after " + f[5] + " of 288112196111645234"), std::string::npos) << run.err;
}

}  // namespace

namespace {

// A shell script that runs command (an mpirun) with its standard error read
// line by line through a fifo and passed on, and kills the last child of
// mpirun (the rank with the highest number, a worker) once rank 0 says that
// the search has begun ("...: searching"), or kills nothing when the run
// ends first; then it waits for the run. It only blocks on the run's own
// output: no pause, no time.
std::string killWorkerOnceSearching(const std::string& command) {
    return "mkfifo err; " + command +
           " 2>err & job=$!; exec 3<err; "
           "while IFS= read -r line <&3; do printf '%s\\n' \"$line\" >&2; case $line in *': searching') break;; esac; done; "
           "kill -KILL $(pgrep -P $job | tail -n 1); cat <&3 >&2; wait $job";
}

// A worker killed in the middle of a search ends the job: mpirun names the
// rank that died and ends with a failure status; what rank 0 wrote is whole
// lines.
TEST(BatchMpiFaults, AWorkerThatDiesEndsTheJob) {
    const std::string why = whyNoMpi();
    if (!why.empty()) GTEST_SKIP() << why;
    TempFolder folder;
    RunOptions options;
    std::string mpirun = "'" + kMpiexec + "'";
    for (const std::string& option : mpirunOptions()) mpirun += " " + option;
    // The worker is killed once rank 0 says the search has begun.
    options.arguments = {"-c", killWorkerOnceSearching(mpirun + " -np 3 '" + builtProgram("quartex-batch") +
                                                       "' search 12 --height 5 --threads 1")};
    options.folder = folder.path().string();
    options.timeout = std::chrono::milliseconds(240000);
    const ProcessResult run = runProgram("/bin/sh", options);
    ASSERT_TRUE(run.exited) << run.describe();
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("rank 2"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("signal 9"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty() || run.out.back() == '\n') << run.out;
    // At most the header and an INTERRUPTED record: mpirun ends the other
    // ranks with SIGTERM, and rank 0, which no longer waits for the dead
    // worker, records what was decided in order. The height is not answered.
    const std::vector<std::string> lines = splitLines(run.out);
    EXPECT_LE(lines.size(), 2U) << run.out;
    if (lines.size() == 2) {
        EXPECT_EQ(splitTabs(lines[1]).at(2), "INTERRUPTED") << run.out;
    }
}

}  // namespace

namespace {

// A checkpoint does not depend on the number of processes that wrote it: one
// written under mpirun, stopped by SIGTERM or by the death of a worker, is
// taken up by a single process, and one written by a single process by
// mpirun. The search (height 5 of n = 12) runs for days, so
// every run is stopped; each resumed run starts where the checkpoint says
// (with --quiet it does not say so, but it never ends before that point). That a resumed run ends with the record of an
// uninterrupted one is shown with one process by the checkpoint tests of
// batch_test.cpp; the engine's part is the same under mpirun.
// Waits until no process holds the lock of the checkpoint: rank 0 may
// outlive mpirun by a moment, and the next run would be refused.
void awaitCheckpointLock(const std::string& checkpoint) {
    const int fd = open((checkpoint + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << checkpoint;
    EXPECT_EQ(flock(fd, LOCK_EX), 0);
    close(fd);
}

TEST(BatchMpiCheckpoint, MovesBetweenOneAndSeveralProcesses) {
    const std::string why = whyNoMpi();
    if (!why.empty()) GTEST_SKIP() << why;
    TempFolder folder;
    const std::string checkpoint = (folder / "h5.checkpoint").string();
    const std::vector<std::string> search = {"search", "12",           "--height",           "5",  "--threads", "1",
                                             "--quiet", "--checkpoint", checkpoint, "--checkpoint-every", "0.1"};
    // The rejected count of an INTERRUPTED record of the search.
    const auto stoppedAt = [](const ProcessResult& run) -> long long {
        const std::vector<std::string> lines = splitLines(run.out);
        if (lines.size() != 2) return -1;
        const std::vector<std::string> f = splitTabs(lines[1]);
        return f.size() == kSearchFields && f[2] == "INTERRUPTED" ? std::stoll(f[5]) : -1;
    };
    TempFolder here;
    const auto aloneStopped = [&]() {
        RunOptions alone;
        alone.arguments = search;
        alone.folder = here.path().string();
        alone.signal = SIGTERM;
        // At the run's first checkpoint of its own: it has resumed and searched.
        alone.signalAfterFile = checkpoint;
        alone.timeout = std::chrono::milliseconds(240000);
        return runProgram(builtProgram("quartex-batch"), alone);
    };

    // Several processes, stopped by SIGTERM; then one process resumes.
    const ProcessResult several = runUnderMpi(3, search, SIGTERM, kMpiSignalAfter, checkpoint);
    ASSERT_TRUE(several.exited) << several.describe();
    awaitCheckpointLock(checkpoint);
    const long long first = stoppedAt(several);
    ASSERT_GE(first, 0) << several.out << several.err;
    const ProcessResult single = aloneStopped();
    ASSERT_EQ(single.status, 143) << single.describe() << single.err;
    const long long second = stoppedAt(single);
    EXPECT_GE(second, first) << single.out;

    // One process stopped (above); several resume from its checkpoint.
    const ProcessResult again = runUnderMpi(3, search, SIGTERM, kMpiSignalAfter, checkpoint);
    ASSERT_TRUE(again.exited) << again.describe();
    awaitCheckpointLock(checkpoint);
    EXPECT_GE(stoppedAt(again), second) << again.out << again.err;

    // Several processes, one of which dies: the last checkpoint stays usable.
    RunOptions killed;
    std::string mpirun = "'" + kMpiexec + "'";
    for (const std::string& option : mpirunOptions()) mpirun += " " + option;
    // The search's arguments without --quiet, so that rank 0 says when the
    // search begins.
    std::string arguments;
    for (const std::string& a : search) {
        if (a != "--quiet") arguments += " '" + a + "'";
    }
    killed.arguments = {"-c", killWorkerOnceSearching(mpirun + " -np 3 '" + builtProgram("quartex-batch") + "'" +
                                                      arguments)};
    killed.folder = here.path().string();
    killed.timeout = std::chrono::milliseconds(240000);
    const ProcessResult died = runProgram("/bin/sh", killed);
    ASSERT_TRUE(died.exited) << died.describe();
    EXPECT_NE(died.status, 0);
    awaitCheckpointLock(checkpoint);
    const ProcessResult after = aloneStopped();
    ASSERT_EQ(after.status, 143) << after.describe() << after.err;
    EXPECT_GE(stoppedAt(after), second) << after.out;
}

// The records of count without their seconds and threads (the last two
// fields).
std::string countRecordsWithoutTimes(const std::string& out) {
    std::string kept;
    for (const std::string& line : splitLines(out)) {
        std::vector<std::string> f = splitTabs(line);
        if (f.size() == 13) f.resize(11);
        for (std::size_t q = 0; q < f.size(); ++q) kept += (q > 0 ? "\t" : "") + f[q];
        kept += "\n";
    }
    return kept;
}

// count across processes: every height of n = 6 gives the records and the
// listed orbits of one process, in the same order; a count stopped under
// mpirun resumes from its checkpoint in one process to the record of an
// uninterrupted count.
TEST(BatchMpiCount, GivesTheCountsOfOneProcessAndMovesItsCheckpoint) {
    const std::string why = whyNoMpi();
    if (!why.empty()) GTEST_SKIP() << why;
    TempFolder folder;
    const std::vector<std::string> count = {"count", "6", "--threads", "1", "--quiet", "--list-orbits"};
    std::vector<std::string> alone = {"count", "6", "--threads", "1", "--quiet", "--list-orbits", "alone.txt"};
    const ProcessResult one = runBatchInFolder(folder.path(), alone);
    ASSERT_EQ(one.status, 0) << one.err;
    for (const int processes : {2, 3}) {
        const std::string file = "orbits-" + std::to_string(processes) + ".txt";
        std::vector<std::string> arguments = count;
        arguments.push_back(file);
        const ProcessResult run = runUnderMpiIn(folder.path(), processes, arguments);
        ASSERT_EQ(run.status, 0) << run.describe() << run.err;
        EXPECT_EQ(countRecordsWithoutTimes(run.out), countRecordsWithoutTimes(one.out)) << processes << " processes";
        EXPECT_EQ(readFileBytes(folder.path() / file), readFileBytes(folder.path() / "alone.txt")) << processes;
        EXPECT_EQ(splitTabs(splitLines(run.out).at(1)).at(12), std::to_string(processes - 1)) << "threads";
    }

    const std::vector<std::string> long7 = {"count", "7", "--height", "4", "--threads", "1", "--quiet"};
    const ProcessResult whole = runBatchInFolder(folder.path(), long7);
    ASSERT_EQ(whole.status, 0) << whole.err;
    std::vector<std::string> kept = long7;
    for (const char* more : {"--checkpoint", "cp", "--checkpoint-every", "0.1"}) kept.push_back(more);
    // The signal comes once the count's checkpoint holds candidates decided
    // (or never, when the count ends first: the resumed run then starts
    // from its end).
    const ProcessResult stopped =
        runUnderMpiIn(folder.path(), 3, kept, SIGTERM, std::chrono::milliseconds(0), (folder / "cp").string());
    ASSERT_TRUE(stopped.exited) << stopped.describe();
    const ProcessResult resumed = runBatchInFolder(folder.path(), kept);
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(countRecordsWithoutTimes(resumed.out), countRecordsWithoutTimes(whole.out));
}

// Under mpirun too, a signal never leaves a sampled candidate that the
// record counts as rejected undecided (audit_test.cpp's case, at a share of
// 1e-6 that gives rank 0 minutes of audit on n = 11 h = 7): the record's
// audited is the sample of its rejected candidates, and so is the
// checkpoint's.
TEST(BatchMpiSignal, EverySampledCandidateCountedAsRejectedIsAudited) {
    const std::string why = whyNoMpi();
    if (!why.empty()) GTEST_SKIP() << why;
    TempFolder folder;
    const std::string checkpoint = (folder / "cp").string();
    const ProcessResult run =
        runUnderMpiIn(folder.path(), 3,
                      {"search", "11", "--height", "7", "--threads", "1", "--quiet", "--audit", "1e-6",
                       "--checkpoint", checkpoint, "--checkpoint-every", "0.01"},
                      SIGTERM, kMpiSignalAfter, checkpoint);
    ASSERT_TRUE(run.exited) << run.describe();
    const std::vector<std::string> lines = splitLines(run.out);
    ASSERT_EQ(lines.size(), 2U) << run.describe() << run.out << run.err;
    const std::vector<std::string> f = splitTabs(lines[1]);
    ASSERT_EQ(f.size(), kSearchFields);
    const long long rejected = std::stoll(f[5]);
    EXPECT_EQ(std::stoll(f[kAuditedField]), auditSampleSize(false, 1e-6, 0, rejected)) << "rejected " << rejected;
    const std::string saved = readFileBytes(checkpoint);
    EXPECT_NE(saved.find("\nrejected " + f[5] + "\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\naudited " + f[kAuditedField] + "\n"), std::string::npos) << saved;
}

}  // namespace

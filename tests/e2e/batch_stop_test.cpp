// How quartex-batch stops: a signal in every way a shell, `timeout` or a
// job system sends it, during the search and during the independent check
// of a found set; and the sets of `generates --sets` answered one by one.
// Each signal waits for a line that the run writes as a phase begins, and
// no duration is asserted.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "checkpoint.h"
#include "engine.h"
#include "files.h"
#include "harness.h"
#include "memory_list.h"
#include "partition_text.h"
#include "records.h"

namespace {

// A search that runs for days on one thread: n = 12, height 6 (its list is
// built in about 1.4 s, its layer prepared in about 11 s). The signals
// come once the layer is being prepared, which the run says on standard
// error (kept in the file err).
const std::string kLongSearch = "search 12 --height 6 --threads 1";
const std::string kPreparing = "n = 12 h = 6: preparing the layer";

// Script lines that wait until the run of process pid has said that it
// prepares the layer, or has ended.
std::string waitForPreparing(const std::string& pid) {
    return "until grep -q '" + kPreparing + "' err 2>/dev/null || ! kill -0 " + pid + " 2>/dev/null; do sleep 0.01; done\n";
}

// The generating set of n = 10, h = 5 and its trial.
const std::vector<std::string> kCostlySet = {"1 0 2 0 3 0 4 0 5 6 7 8 9 10 0", "1 0 2 3 0 4 5 0 6 7 0 8 9 10 0",
                                             "1 2 0 3 4 0 5 8 0 6 9 0 7 10 0", "1 3 5 6 0 2 4 10 0 7 0 8 0 9 0"};
constexpr long long kCostlySetTrial = 3928638642;

// Runs a bash script in the folder; $QB is the program (runBatchScript).
ProcessResult runScript(const TempFolder& folder, const std::string& script) {
    return runBatchScript(folder.path(), script);
}

// The script's output must be the header and the INTERRUPTED record of
// n = 12, h = 6, and its standard error the exit status the script echoed.
void expectInterruptedRecord(const ProcessResult& run, const std::string& name, const std::string& status) {
    ASSERT_TRUE(run.exited) << name << ": " << run.describe();
    const std::vector<std::string> lines = splitLines(run.out);
    ASSERT_EQ(lines.size(), 2U) << name << ": " << run.out << run.err;
    EXPECT_EQ(lines[0], kSearchHeader) << name;
    const std::vector<std::string> f = splitTabs(lines[1]);
    ASSERT_EQ(f.size(), kSearchFields) << name;
    EXPECT_EQ(f[0] + " " + f[1] + " " + f[2], "12 6 INTERRUPTED") << name;
    EXPECT_NE(run.err.find("interrupted at n = 12 h = 6"), std::string::npos) << name << ": " << run.err;
    EXPECT_NE(run.err.find("status " + status), std::string::npos) << name << ": " << run.err;
}

// `timeout` signals the program and then its process group, a terminal's
// Ctrl-C reaches the whole foreground group, and users press Ctrl-C twice:
// a second signal close behind the first is the same request, and the
// record is written every time.
TEST(BatchStop, EveryWayASignalArrivesLeavesTheRecord) {
    struct Case {
        const char* name;
        std::string script;
        const char* status;
    };
    const std::string background = "set -m\n\"$QB\" " + kLongSearch + " 2>err &\npid=$!\n" + waitForPreparing("$pid");
    const std::string end = "wait $pid\necho \"status $?\" >&2\ncat err >&2\n";
    // timeout's time runs out when it gets SIGALRM: sent once the layer is
    // being prepared, it signals the program and its group as at the end of
    // its time.
    const auto underTimeout = [&](const std::string& signal) {
        return "set -m\ntimeout --preserve-status -s " + signal + " 100000 \"$QB\" " + kLongSearch +
               " 2>err &\nt=$!\n" + waitForPreparing("$t") + "kill -ALRM $t\nwait $t\necho \"status $?\" >&2\ncat err >&2\n";
    };
    const Case cases[] = {
        {"timeout -s INT", underTimeout("INT"), "130"},
        {"timeout -s TERM", underTimeout("TERM"), "143"},
        {"SIGINT to the process group", background + "kill -INT -- -$pid\n" + end, "130"},
        {"SIGHUP, as a closed terminal sends it", background + "kill -HUP $pid\n" + end, "129"},
        {"two SIGINTs at once", background + "kill -INT $pid; kill -INT $pid\n" + end, "130"},
        {"SIGINT, then SIGTERM a moment later", background + "kill -INT $pid; sleep 0.3; kill -TERM $pid\n" + end,
         "130"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        expectInterruptedRecord(runScript(folder, c.script), c.name, c.status);
    }
}

// A signal in each phase of a run, as the run says that phase begins: while
// the list is built, while the layer is prepared, and once the search runs,
// the run ends with the INTERRUPTED record of the height (nothing decided
// before the search).
TEST(BatchStop, ASignalInEveryPhaseEndsTheRun) {
    const char* const phases[] = {
        "quartex-batch: n = 12: building the list of 4213597 partitions\n",
        "quartex-batch: n = 12 h = 6: preparing the layer (1323652 partitions)\n",
        "quartex-batch: n = 12 h = 6: searching\n",
    };
    for (const char* phase : phases) {
        TempFolder folder;
        const ProcessResult run = runBatchInFolderUntil(folder.path(), {"search", "12", "--height", "6", "--threads", "1"},
                                                        SIGINT, phase);
        ASSERT_TRUE(run.exited) << phase << run.describe();
        EXPECT_EQ(run.status, 130) << phase << run.err;
        EXPECT_NE(run.err.find(phase), std::string::npos) << run.err;
        const std::vector<std::string> lines = splitLines(run.out);
        ASSERT_EQ(lines.size(), 2U) << phase << run.out;
        EXPECT_EQ(lines[0], kSearchHeader);
        const std::vector<std::string> f = splitTabs(lines[1]);
        ASSERT_EQ(f.size(), kSearchFields);
        EXPECT_EQ(f[0] + " " + f[1] + " " + f[2] + " " + f[4], "12 6 INTERRUPTED 4251635309395735855") << phase;
        EXPECT_NE(run.err.find("interrupted at n = 12 h = 6 after " + f[5] + " of 4251635309395735855 candidates"),
                  std::string::npos)
            << run.err;
    }
}

// A checkpoint of n = 10, h = 5 that holds the generating set, written with
// the program's own procedures: the next run only has to check the set.
std::string foundCheckpoint() {
    BatchList list;
    std::string fault;
    EXPECT_TRUE(buildBatchList(10, list, fault)) << fault;
    EngineLayer layer;
    orderLayer(list.lattice, 5, layer);
    std::vector<std::int32_t> positions;
    for (const std::string& text : kCostlySet) {
        WideWord word;
        std::string reason;
        EXPECT_TRUE(parseBatchPartition(text, 10, word, reason)) << reason;
        const Rank rank = rankOfWord(list, word);
        const auto at = std::find(layer.ranks.begin() + 1, layer.ranks.end(), rank);
        positions.push_back(static_cast<std::int32_t>(at - layer.ranks.begin()));
    }
    std::sort(positions.begin(), positions.end());
    Checkpoint c{10, 5, layerChecksum(list, 5, layer), SearchPoint{positions[0], positions[1], positions[2]}, 0,
                 true, {positions[0], positions[1], positions[2], positions[3]}, 12.5, DecidedBy{}};
    c.rejected = candidatesBefore(layer, c.point) + (positions[3] - positions[2] - 1);
    c.decidedBy.count[ruleEarlierRun] = c.rejected;
    EXPECT_EQ(c.rejected + 1, kCostlySetTrial) << "the set's place in the candidate order";
    std::string reason;
    EXPECT_TRUE(checkpointFitsSearch(c, list, 5, layer, reason)) << reason;
    return checkpointText(c);
}

// A signal at the independent check of a found set. The check reads the
// set's certificate, a matter of milliseconds, so the signal, sent when the
// check is announced, may come before it begins or after it ends: before,
// the record keeps the set and its trial under verdict INTERRUPTED (found,
// not yet checked), the status is the signal's and the checkpoint still
// holds the set for the next run to check; after, the record is the YES of
// the checkpoint's set. Never a lost record. (A stop that comes before the
// check without a race is the Python module's phase test.)
TEST(BatchStop, ASignalAtTheIndependentCheckLeavesTheSetUncheckedOrAnswered) {
    TempFolder folder;
    const std::string checkpoint = foundCheckpoint();
    writeFileBytes(folder / "cp", checkpoint);
    RunOptions options;
    options.arguments = {"search", "10", "--height", "5", "--checkpoint", "cp"};
    options.folder = folder.path().string();
    options.signal = SIGINT;
    options.signalAfterText = "checking the set found at trial";
    options.timeout = std::chrono::milliseconds(240000);
    const ProcessResult run = runProgram(builtProgram("quartex-batch"), options);
    ASSERT_TRUE(run.exited) << run.describe();
    const std::vector<std::string> lines = splitLines(run.out);
    ASSERT_EQ(lines.size(), 2U) << run.out;
    const std::vector<std::string> f = splitTabs(lines[1]);
    ASSERT_EQ(f.size(), kSearchFields);
    EXPECT_EQ(f[3], std::to_string(kCostlySetTrial));
    EXPECT_EQ(f[5], std::to_string(kCostlySetTrial - 1));
    std::string set;
    for (const std::string& text : kCostlySet) set += (set.empty() ? "" : " ; ") + text;
    EXPECT_EQ(f[6], set);
    EXPECT_EQ(f[8], "12.500") << "the search time of the checkpoint";
    if (f[2] == "INTERRUPTED") {
        EXPECT_EQ(run.status, 130) << run.err;
        EXPECT_NE(run.err.find("during the independent check of the set found at trial 3928638642: the set is not "
                               "yet checked"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(readFileBytes(folder / "cp"), checkpoint);
    } else {
        EXPECT_EQ(f[2], "YES") << run.err;
        EXPECT_TRUE(run.status == 0 || run.status == 130) << run.describe();
    }
}

// generates of one costly set stops on the signal too, without a record.
// The set is the generating set of n = 11, h = 4 with 12 alone in every
// member: it generates a copy of Eq(11) inside Eq(12), a proper sublattice
// of 678570 members, closed in about 1.7 s after the list of Eq(12) is
// built. The signal comes as the closure begins; a machine that closes the
// set before the signal arrives gives its full record instead, never a
// lost one.
TEST(BatchStop, GeneratesOfOneSetStopsOnASignal) {
    TempFolder folder;
    RunOptions options;
    options.arguments = {"generates",
                         "12",
                         "1 0 2 0 3 0 4 0 5 0 6 0 7 8 9 10 11 0 12 0",
                         "1 0 2 0 3 4 5 7 0 6 8 0 9 0 10 0 11 0 12 0",
                         "1 2 3 0 4 0 5 9 0 6 10 0 7 0 8 0 11 0 12 0",
                         "1 4 11 0 2 5 0 3 6 0 7 0 8 0 9 0 10 0 12 0"};
    options.folder = folder.path().string();
    options.signal = SIGTERM;
    options.signalAfterText = "n = 12: closing the set";
    options.timeout = std::chrono::milliseconds(240000);
    const ProcessResult run = runProgram(builtProgram("quartex-batch"), options);
    ASSERT_TRUE(run.exited) << run.describe();
    const std::string phases =
        "quartex-batch: n = 12: building the list of 4213597 partitions\nquartex-batch: n = 12: closing the set\n";
    if (run.status == 0) {
        const std::vector<std::string> lines = splitLines(run.out);
        ASSERT_EQ(lines.size(), 2U) << run.out;
        const std::vector<std::string> f = splitTabs(lines[1]);
        EXPECT_EQ(f.at(3), "678570") << lines[1];
        EXPECT_EQ(f.at(4), "false") << lines[1];
        EXPECT_EQ(run.err, phases);
        return;
    }
    EXPECT_EQ(run.status, 143) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, phases + "quartex-batch: interrupted before the set was closed; no record is written for it\n");
}

// Two runs on one checkpoint: the second is refused while the first holds
// the lock, and the first goes on to its own record.
TEST(BatchStop, ASecondRunOnTheSameCheckpointIsRefused) {
    TempFolder folder;
    const ProcessResult run = runScript(folder, "set -m\n\"$QB\" " + kLongSearch + " --checkpoint cp 2>err &\npid=$!\n" +
                                                    waitForPreparing("$pid") +
                                                    "\"$QB\" search 12 --height 6 --quiet --checkpoint cp\n"
                                                    "echo \"second $?\" >&2\n"
                                                    "kill -INT $pid\nwait $pid\necho \"status $?\" >&2\ncat err >&2\n");
    expectInterruptedRecord(run, "first run", "130");
    EXPECT_NE(run.err.find("quartex-batch: checkpoint cp is in use by another run (cp.lock is locked); wait for that "
                           "run to end, or give another FILE\nsecond 2\n"),
              std::string::npos)
        << run.err;
    // The first run's checkpoint is there to resume from.
    EXPECT_NE(readFileBytes(folder / "cp").find("\nn 12\nh 6\n"), std::string::npos);
}

// --sets answers set by set: a reader sees each record before it writes
// the next set (were the records held back, the reads below would wait
// for ever and the run would time out).
TEST(BatchSets, EachRecordComesAsSoonAsItsSetIsRead) {
    TempFolder folder;
    const ProcessResult run = runScript(folder,
                                        "coproc \"$QB\" generates 4 --sets - --format json\n"
                                        "echo '12 ; 34 ; 12|34 ; 13' >&\"${COPROC[1]}\"\n"
                                        "read -r first <&\"${COPROC[0]}\"; echo \"$first\"\n"
                                        "echo '1 0 2 3 4 0 ; 12|34 ; 123|4 ; 13|24' >&\"${COPROC[1]}\"\n"
                                        "read -r second <&\"${COPROC[0]}\"; echo \"$second\"\n"
                                        "exec {COPROC[1]}>&-\nwait\n");
    ASSERT_EQ(run.status, 0) << run.describe() << run.err;
    const std::vector<std::string> lines = splitLines(run.out);
    ASSERT_EQ(lines.size(), 2U) << run.out;
    EXPECT_NE(lines[0].find("\"size\": 8, \"generates\": false"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"size\": 15, \"generates\": true"), std::string::npos) << lines[1];
}

// A closed standard input is no empty file; a bad line after good ones
// stops there, the records before it standing.
TEST(BatchSets, AClosedInputAndALateBadLineAreRefused) {
    TempFolder folder;
    const ProcessResult closed = runScript(folder, "\"$QB\" generates 4 --sets - <&-");
    EXPECT_EQ(closed.status, 2) << closed.describe();
    EXPECT_EQ(closed.out, "");
    EXPECT_EQ(closed.err, "quartex-batch: --sets -: standard input is closed\n");

    const ProcessResult late = runScript(
        folder, "printf '12 ; 34 ; 12|34 ; 13\\n\\n12 ; 34 ; 12\\n' | \"$QB\" generates 4 --sets -");
    EXPECT_EQ(late.status, 2) << late.describe();
    EXPECT_EQ(splitLines(late.out).size(), 2U) << late.out;
    EXPECT_EQ(late.err,
              "quartex-batch: standard input:3: a set is four partitions separated by \" ; \", this line holds 3\n");
}

}  // namespace

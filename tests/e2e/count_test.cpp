// quartex-batch count run as a script would run it: whole records of small
// layers, the first set against search's, and the orbits of --list-orbits
// read back by generates --sets.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <string>
#include <vector>

#include "files.h"
#include "harness.h"
#include "records.h"

namespace {

ProcessResult runCount(const std::vector<std::string>& arguments) { return runBatchInFreshFolder(arguments); }

// The records with their seconds blanked, and with threads also their
// threads.
std::string withoutSeconds(const std::string& out, bool threads = false) {
    return threads ? withColumnsBlanked(out, {"seconds", "threads"}) : withColumnsBlanked(out, {"seconds"});
}

TEST(BatchCount, GivesTheRecordsOfEveryHeightOfFive) {
    const ProcessResult run = runCount({"count", "5", "--threads", "2", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(withoutSeconds(run.out),
              "n\th\tstatus\tsets\torbits\torbit_sizes\tby_type\tfirst\tfirst_ranks\tcandidates\tdecided\t-\tthreads\n"
              "5\t1\tCOMPLETE\t0\t0\t\t\t\t\t84\t84\t-\t2\n"
              "5\t2\tCOMPLETE\t180\t2\t60:1,120:1\t3+1+1,2+2+1,2+2+1,2+2+1:2\t"
              "1 0 2 0 3 4 5 0 ; 1 0 2 3 0 4 5 0 ; 1 2 0 3 4 0 5 0 ; 1 4 0 2 5 0 3 0\t4,7,18,45\t3795\t3795\t-\t2\n"
              "5\t3\tCOMPLETE\t35\t2\t15:1,20:1\t4+1,3+2,3+2,3+2:1; 3+2,3+2,3+2,3+2:1\t"
              "1 0 2 3 4 5 0 ; 1 2 3 0 4 5 0 ; 1 2 4 0 3 5 0 ; 1 3 4 0 2 5 0\t9,22,27,37\t650\t650\t-\t2\n");
    const ProcessResult json = runCount({"count", "5", "--height", "1", "--threads", "1", "--quiet", "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out.substr(0, json.out.find("\"seconds\"")),
              "{\"n\": 5, \"h\": 1, \"status\": \"COMPLETE\", \"sets\": 0, \"orbits\": 0, \"orbit_sizes\": [], "
              "\"by_type\": [], \"first\": null, \"first_ranks\": null, \"candidates\": 84, \"decided\": 84, ");
}

// The first set counted is the set search finds, and a height without a
// generating set counts none.
TEST(BatchCount, FirstSetIsTheSearchAnswer) {
    const ProcessResult count = runCount({"count", "6", "--quiet"});
    const ProcessResult search = runCount({"search", "6", "--quiet"});
    ASSERT_EQ(count.status, 0) << count.err;
    ASSERT_EQ(search.status, 0) << search.err;
    const std::vector<std::string> counts = splitLines(count.out);
    const std::vector<std::string> searches = splitLines(search.out);
    ASSERT_EQ(counts.size(), searches.size());
    for (std::size_t q = 1; q < counts.size(); ++q) {
        const std::vector<std::string> c = splitTabs(counts[q]);
        const std::vector<std::string> s = splitTabs(searches[q]);
        EXPECT_EQ(c[7], s[6]) << counts[q];  // the set
        EXPECT_EQ(c[8], s[7]) << counts[q];  // its ranks
        EXPECT_EQ(c[3] == "0", s[2] == "NO") << counts[q];
    }
}

// One representative per orbit, each a generating set that generates
// --sets reads back.
TEST(BatchCount, ListedOrbitsAreReadBackByGenerates) {
    TempFolder folder;
    const std::string file = (folder.path() / "orbits.txt").string();
    const ProcessResult count = runCount({"count", "6", "--height", "2,3", "--quiet", "--list-orbits", file});
    ASSERT_EQ(count.status, 0) << count.err;
    const std::vector<std::string> lines = splitLines(readFileBytes(folder.path() / "orbits.txt"));
    ASSERT_EQ(lines.size(), 2U + 27U + 275U);
    EXPECT_EQ(lines[0], "# n = 6 h = 2");
    EXPECT_EQ(lines[28], "# n = 6 h = 3");
    EXPECT_EQ(lines[1], "1 0 2 0 3 0 4 5 6 0 ; 1 0 2 3 4 0 5 0 6 0 ; 1 2 0 3 5 0 4 0 6 0 ; 1 3 0 2 6 0 4 0 5 0");
    const ProcessResult back = runCount({"generates", "6", "--sets", file});
    ASSERT_EQ(back.status, 0) << back.err;
    const std::vector<std::string> records = splitLines(back.out);
    ASSERT_EQ(records.size(), 1U + 27U + 275U);
    for (std::size_t q = 1; q < records.size(); ++q) EXPECT_EQ(splitTabs(records[q])[4], "true") << records[q];

    const ProcessResult refused = runCount({"count", "6", "--list-orbits", "/nonexistent/orbits.txt"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("--list-orbits: cannot write /nonexistent/orbits.txt"), std::string::npos) << refused.err;
}

// SIGINT stops a long count with the record of what it decided, in order,
// and the status of the signal. The count of n = 11 h = 7 runs for years;
// the signal comes as it says it is counting.
TEST(BatchCount, ASignalStopsTheCountWithAnInterruptedRecord) {
    TempFolder folder;
    RunOptions options;
    options.arguments = {"count", "11", "--height", "7", "--threads", "1"};
    options.folder = folder.path().string();
    options.signal = SIGINT;
    options.signalAfterText = "n = 11 h = 7: counting";
    const ProcessResult run = runProgram(builtProgram("quartex-batch"), options);
    ASSERT_TRUE(run.exited) << run.describe();
    EXPECT_EQ(run.status, 130);
    const std::vector<std::string> lines = splitLines(run.out);
    ASSERT_EQ(lines.size(), 2U) << run.out;
    const std::vector<std::string> f = splitTabs(lines[1]);
    ASSERT_EQ(f.size(), 13U);
    EXPECT_EQ(f[2], "INTERRUPTED");
    EXPECT_LT(std::stoll(f[10]), std::stoll(f[9]));
    EXPECT_NE(run.err.find("interrupted at n = 11 h = 7 after " + f[10] + " of " + f[9]), std::string::npos) << run.err;
}

// A count killed by SIGKILL at random moments and once stopped by SIGINT,
// each time resumed from its checkpoint with one or two threads, ends with
// the record of an uninterrupted count; the finished checkpoint gives it
// again, seconds included, and is left as it is.
TEST(BatchCount, ACountKilledAtRandomMomentsResumesToTheSameRecord) {
    const std::vector<std::string> base = {"count", "7", "--height", "4", "--quiet"};
    const ProcessResult whole = runCount({"count", "7", "--height", "4", "--quiet", "--threads", "2"});
    ASSERT_EQ(whole.status, 0) << whole.err;

    TempFolder folder;
    std::vector<std::string> kept = base;
    for (const char* more : {"--checkpoint", "cp", "--checkpoint-every", "0.01", "--list-orbits", "orbits.txt"}) {
        kept.push_back(more);
    }
    std::srand(20261214);
    int stops = 0;
    ProcessResult run;
    for (int attempt = 0; attempt < 12; ++attempt) {
        std::vector<std::string> arguments = kept;
        arguments.push_back("--threads");
        arguments.push_back(attempt % 2 == 0 ? "2" : "1");
        const int signal = attempt < 4 ? SIGKILL : attempt == 4 ? SIGINT : 0;
        // The signal comes at the first, second or third checkpoint of the
        // run (one every 0.01 s of count), so that it falls inside the
        // count however fast the machine (the whole count takes a fraction
        // of a second).
        run = runBatchInFolder(folder.path(), arguments, signal, std::chrono::milliseconds(0), "cp",
                               1 + std::rand() % 3);
        if (run.exited && run.status == 0) break;
        ASSERT_TRUE(run.signal == SIGKILL || (run.exited && run.status == 130)) << run.describe() << run.err;
        ++stops;
    }
    ASSERT_TRUE(run.exited) << run.describe();
    EXPECT_GE(stops, 1);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(withoutSeconds(run.out, true), withoutSeconds(whole.out, true));
    // A resumed run lists only the orbits it counts itself, and says so.
    const std::vector<std::string> lines = splitLines(readFileBytes(folder.path() / "orbits.txt"));
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines[0], "# n = 7 h = 4");
    EXPECT_EQ(lines[1].rfind("# resumed from a checkpoint: the ", 0), 0U) << lines[1];
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"cp", "cp.lock", "orbits.txt"}));

    const std::string finished = readFileBytes(folder.path() / "cp");
    const ProcessResult again = runBatchInFolder(folder.path(), kept);
    EXPECT_EQ(again.status, 0) << again.err;
    // All but the threads, which are this run's.
    EXPECT_EQ(withoutSeconds(again.out, true), withoutSeconds(run.out, true));
    EXPECT_EQ(splitTabs(splitLines(again.out).at(1)).at(11), splitTabs(splitLines(run.out).at(1)).at(11));
    EXPECT_EQ(readFileBytes(folder.path() / "cp"), finished);

    // The count's checkpoint keeps one height, and is no search's.
    const ProcessResult two = runBatchInFolder(folder.path(), {"count", "7", "--height", "3,4", "--checkpoint", "cp"});
    EXPECT_EQ(two.status, 2);
    EXPECT_NE(two.err.find("--checkpoint keeps the state of one count: give one height"), std::string::npos) << two.err;
    const ProcessResult search = runBatchInFolder(folder.path(), {"search", "7", "--height", "4", "--checkpoint", "cp"});
    EXPECT_EQ(search.status, 2);
    EXPECT_EQ(search.out, "");
    EXPECT_NE(search.err.find("checkpoint cp is a checkpoint of count, not of search; it is left as it is"),
              std::string::npos)
        << search.err;
}

}  // namespace

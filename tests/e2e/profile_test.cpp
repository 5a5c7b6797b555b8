// quartex-batch search and count of height profiles (--heights, --blocks,
// --not-antichain, --containing, count --all) as a script runs them: whole
// records, today's records for four equal heights, the refusals, and the
// checkpoint of a profile.
#include <gtest/gtest.h>

#include <csignal>

#include <string>
#include <vector>

#include "files.h"
#include "harness.h"
#include "records.h"

namespace {

const std::string kShapeHeader = "\theights\tconstraint\tcontains\tcandidates_filtered";

std::string blanked(const std::string& out) { return withColumnsBlanked(out, {"seconds", "threads"}); }

// The record of one run (its second line).
std::string recordOf(const ProcessResult& run) {
    const std::vector<std::string> lines = splitLines(run.out);
    return lines.size() >= 2 ? lines[1] : "";
}

// The last fields of a record, from field first (from 0) on, joined by tabs.
std::string fieldsFrom(const std::string& line, std::size_t first) {
    const std::vector<std::string> fields = splitTabs(line);
    std::string out;
    for (std::size_t q = first; q < fields.size(); ++q) out += (q > first ? "\t" : "") + fields[q];
    return out;
}

// A mixed profile, written as heights in any order or as block counts:
// one record, the shape's fields last; the same on one thread and on four.
TEST(BatchProfile, AMixedProfileGivesOneRecordWithItsShapeLast) {
    std::string header = kSearchHeader;
    header.replace(header.find("seconds\tthreads"), 15, "-\t-");
    const std::string expected =
        header + kShapeHeader + "\n" +
        "5\t1\tYES\t1568\t4500\t1567\t1 0 2 0 3 0 4 5 0 ; 1 0 2 4 0 3 5 0 ; 1 4 0 2 3 0 5 0 ; 1 2 5 0 3 4 0\t"
        "2,12,43,30\t-\t-\t1060\t0\t65\t387\t49\t0\t0\t0\t0\t6\t0\t0\t0\t1,2,2,3\tnone\t\ttrue\n";
    for (const std::vector<std::string>& shape : std::vector<std::vector<std::string>>{
             {"--heights", "3,1,2,2", "--threads", "1"},
             {"--heights", "1,2,2,3", "--threads", "4"},
             {"--blocks", "4,3,3,2", "--threads", "2"}}) {
        std::vector<std::string> arguments = {"search", "5", "--quiet"};
        arguments.insert(arguments.end(), shape.begin(), shape.end());
        const ProcessResult run = runBatchInFreshFolder(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(blanked(run.out), expected) << shape[1];
    }
    const ProcessResult json = runBatchInFreshFolder({"search", "5", "--heights", "1,2,3,3", "--quiet", "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out.substr(0, json.out.find("\"set\"")),
              "{\"n\": 5, \"h\": 1, \"verdict\": \"NO\", \"trial\": null, \"candidates\": 2625, \"rejected\": 2625, ");
    EXPECT_EQ(json.out.substr(json.out.find("\"heights\"")),
              "\"heights\": [1, 2, 3, 3], \"constraint\": \"none\", \"contains\": null, \"candidates_filtered\": true}\n");
}

// Four equal heights as a profile are searched as --height searches them:
// the stored records of n = 8 and 9 field for field, then the shape's
// fields.
TEST(BatchProfile, FourEqualHeightsGiveTheStoredRecordsThenTheShape) {
    for (const int n : {8, 9}) {
    for (int h = 1; h <= n - 2; ++h) {
        const std::string heights = std::to_string(h) + "," + std::to_string(h) + "," + std::to_string(h) + "," +
                                    std::to_string(h);
        const ProcessResult run = runBatchInFreshFolder({"search", std::to_string(n), "--heights", heights, "--quiet"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(splitLines(run.out)[0], kSearchHeader + kShapeHeader);
        EXPECT_EQ(withoutTimes(recordOf(run)), storedRecords(n, h)[0]) << n << " " << h;
        EXPECT_EQ(fieldsFrom(recordOf(run), kSearchFields), heights + "\tnone\t\ttrue");
        const ProcessResult plain =
            runBatchInFreshFolder({"search", std::to_string(n), "--height", std::to_string(h), "--quiet"});
        ASSERT_EQ(plain.status, 0) << plain.err;
        EXPECT_EQ(splitTabs(recordOf(plain)).size(), kSearchFields);  // --height: today's fields only
        // The split by rule as every run gives it (the remembered sublattices
        // and the closures depend on the threads' shares) and the audit.
        std::vector<std::string> today = splitTabs(recordOf(run));
        today.resize(kSearchFields);
        std::string mine;
        for (std::size_t q = 0; q < today.size(); ++q) mine += (q > 0 ? "\t" : "") + today[q];
        EXPECT_EQ(agreedDecidedBy(mine), agreedDecidedBy(recordOf(plain))) << n << " " << h;
        EXPECT_EQ(auditFields(mine), auditFields(recordOf(plain))) << n << " " << h;
    }
    }
}

// The constraints: their records name them; --containing takes any
// partition syntax and its candidates are counted in closed form,
// --not-antichain's are not (candidates_filtered false).
TEST(BatchProfile, ConstraintsAreNamedInTheRecord) {
    const ProcessResult containing =
        runBatchInFreshFolder({"search", "6", "--height", "3", "--containing", "1234", "--quiet"});
    ASSERT_EQ(containing.status, 0) << containing.err;
    const std::vector<std::string> c = splitTabs(recordOf(containing));
    EXPECT_EQ(c[2] + " " + c[3] + " " + c[4], "YES 2244 113564");
    EXPECT_EQ(fieldsFrom(recordOf(containing), kSearchFields), "3,3,3,3\tcontaining\t1 2 3 4 0 5 0 6 0\ttrue");
    const ProcessResult nested = runBatchInFreshFolder(
        {"search", "6", "--height", "3", "--containing", "[[1,2,3,4]]", "--quiet", "--notation", "blocks"});
    ASSERT_EQ(nested.status, 0) << nested.err;
    EXPECT_EQ(fieldsFrom(recordOf(nested), kSearchFields), "3,3,3,3\tcontaining\t1234\ttrue");
    const ProcessResult comparable =
        runBatchInFreshFolder({"search", "6", "--heights", "2,3,3,4", "--not-antichain", "--quiet"});
    ASSERT_EQ(comparable.status, 0) << comparable.err;
    const std::vector<std::string> a = splitTabs(recordOf(comparable));
    EXPECT_EQ(a[2] + " " + a[3] + " " + a[4], "YES 32743 248310");
    EXPECT_EQ(fieldsFrom(recordOf(comparable), kSearchFields), "2,3,3,4\tnot_antichain\t\tfalse");
}

// Each wrong use is refused with status 2 and one line naming it.
TEST(BatchProfile, WrongUsesAreRefusedWithAMessage) {
    struct Refused {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::string bottomTop = ", which no generating set holds: it adds nothing to a closure, and Eq(n) has no "
                                  "3-element generating set (heights 1 to 4)\n";
    const Refused refused[] = {
        {{"search", "6", "--heights", "0,1,2,3"}, "quartex-batch: --heights: height 0 is the bottom of Eq(6)" + bottomTop},
        {{"search", "6", "--heights", "1,2,3,5"}, "quartex-batch: --heights: height 5 is the top of Eq(6)" + bottomTop},
        {{"search", "6", "--blocks", "1,2,3,4"},
         "quartex-batch: --blocks: 1 block is the top of Eq(6), which no generating set holds: it adds nothing to a "
         "closure, and Eq(n) has no 3-element generating set (block counts 2 to 5)\n"},
        {{"search", "6", "--heights", "1,2,3"},
         "quartex-batch: --heights: give four heights of n = 6 (1 to 4), separated by commas\n"},
        {{"search", "6", "--heights", "1,2,x,3"}, "quartex-batch: --heights: \"x\" is not a height of n = 6 (1 to 4)\n"},
        {{"count", "6", "--blocks", "2,3,9,4"}, "quartex-batch: --blocks: 9 is not a block count of n = 6 (2 to 5)\n"},
        {{"search", "6", "--heights", "1,2,3,4", "--height", "2"},
         "quartex-batch: give one of --height, --heights and --blocks\n"},
        {{"search", "6", "--heights", "2,2,2,2", "--not-antichain"},
         "quartex-batch: --not-antichain: members of one height are never comparable, so the profile 2,2,2,2 has no "
         "such set; give two heights at least\n"},
        {{"search", "6", "--not-antichain"},
         "quartex-batch: --not-antichain needs one profile: --heights, --blocks or a single --height\n"},
        {{"search", "6", "--height", "2,3", "--containing", "12"},
         "quartex-batch: --containing needs one profile: --heights, --blocks or a single --height\n"},
        {{"search", "6", "--heights", "1,2,2,3", "--not-antichain", "--containing", "12"},
         "quartex-batch: --not-antichain and --containing: give one constraint\n"},
        {{"search", "6", "--height", "2", "--containing", "12"},
         "quartex-batch: --containing: \"12\" has height 1, which is not a height of the profile 2,2,2,2\n"},
        {{"search", "6", "--heights", "1,2,2,3", "--audit", "0.5"},
         "quartex-batch: --audit: the search of a profile with mixed heights or a constraint has no audit\n"},
        {{"count", "6", "--all", "--height", "2"},
         "quartex-batch: --all counts every profile: give no --height, --heights or --blocks with it\n"},
        {{"count", "6", "--heights", "1,2,2,3", "--list-orbits", "o.txt"},
         "quartex-batch: --list-orbits lists the orbits of --height only\n"},
    };
    for (const Refused& c : refused) {
        const ProcessResult run = runBatchInFreshFolder(c.arguments);
        EXPECT_EQ(run.status, 2) << c.arguments[2];
        EXPECT_EQ(run.out, "") << c.arguments[2];
        EXPECT_EQ(run.err, c.message) << c.arguments[2];
    }
}

// A profile's checkpoint: the run that finished gives its record again
// from it (seconds included), and another run does not take it.
TEST(BatchProfile, AFinishedCheckpointGivesItsRecordAgainAndBelongsToItsRun) {
    TempFolder folder;
    const std::vector<std::string> search = {"search", "6", "--heights", "2,3,3,4", "--quiet", "--checkpoint", "p.cp"};
    const ProcessResult first = runBatchInFolder(folder.path(), search);
    ASSERT_EQ(first.status, 0) << first.err;
    const ProcessResult again = runBatchInFolder(folder.path(), search);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(withColumnsBlanked(again.out, {"threads"}), withColumnsBlanked(first.out, {"threads"}));
    const ProcessResult other =
        runBatchInFolder(folder.path(), {"search", "6", "--heights", "2,3,4,4", "--quiet", "--checkpoint", "p.cp"});
    EXPECT_EQ(other.status, 2);
    EXPECT_EQ(other.err, "quartex-batch: checkpoint p.cp is of another run (search n = 6 heights 2,3,3,4, constraint "
                         "none); it is left as it is\n");
    const ProcessResult height =
        runBatchInFolder(folder.path(), {"search", "6", "--height", "3", "--quiet", "--checkpoint", "p.cp"});
    EXPECT_EQ(height.status, 2);
    const ProcessResult count =
        runBatchInFolder(folder.path(), {"count", "6", "--heights", "2,3,3,4", "--quiet", "--checkpoint", "p.cp"});
    EXPECT_EQ(count.status, 2);
    EXPECT_EQ(count.err, "quartex-batch: checkpoint p.cp is of another run (search n = 6 heights 2,3,3,4, constraint "
                         "none); it is left as it is\n");
}

// count --heights and count --all: one record per profile (four equal
// heights as count --height gives them), then the total of every
// 4-element generating set of Eq(4): 50 sets in 7 orbits.
TEST(BatchProfile, CountAllGivesEveryProfileAndTheTotal) {
    const ProcessResult run = runBatchInFreshFolder({"count", "4", "--all", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(blanked(run.out),
              "n\th\tstatus\tsets\torbits\torbit_sizes\tby_type\tfirst\tfirst_ranks\tcandidates\tdecided\t-\t-\theights\n"
              "4\t1\tCOMPLETE\t3\t1\t3:1\t2+1+1,2+1+1,2+1+1,2+1+1:1\t1 0 2 0 3 4 0 ; 1 0 2 3 0 4 0 ; 1 2 0 3 0 4 0 ; "
              "1 4 0 2 0 3 0\t2,3,6,14\t10\t10\t-\t-\t1,1,1,1\n"
              "4\t1\tCOMPLETE\t16\t2\t4:1,12:1\t2+1+1,2+1+1,2+1+1,3+1:1; 2+1+1,2+1+1,2+1+1,2+2:1\t1 0 2 0 3 4 0 ; "
              "1 0 2 3 0 4 0 ; 1 2 0 3 0 4 0 ; 1 3 0 2 4 0\t2,3,6,12\t70\t70\t-\t-\t1,1,1,2\n"
              "4\t1\tCOMPLETE\t0\t0\t\t\t\t\t105\t105\t-\t-\t1,1,2,2\n"
              "4\t1\tCOMPLETE\t24\t2\t12:2\t2+1+1,3+1,3+1,2+2:1; 2+1+1,3+1,2+2,2+2:1\t1 0 2 0 3 4 0 ; 1 2 3 0 4 0 ; "
              "1 2 4 0 3 0 ; 1 3 0 2 4 0\t2,8,10,12\t35\t35\t-\t-\t1,2,2,2\n"
              "4\t2\tCOMPLETE\t7\t2\t1:1,6:1\t3+1,3+1,3+1,3+1:1; 3+1,3+1,2+2,2+2:1\t1 0 2 3 4 0 ; 1 2 0 3 4 0 ; "
              "1 2 3 0 4 0 ; 1 3 0 2 4 0\t4,7,8,12\t30\t30\t-\t-\t2,2,2,2\n"
              "4\t0\tCOMPLETE\t50\t7\t1:1,3:1,4:1,6:1,12:3\t\t\t\t250\t250\t-\t-\tall\n");
    // The sets of each profile add up to those of count --height for four
    // equal heights; a profile's count is the same alone.
    const ProcessResult one = runBatchInFreshFolder({"count", "5", "--heights", "3,2,2,1", "--quiet"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(blanked(one.out),
              "n\th\tstatus\tsets\torbits\torbit_sizes\tby_type\tfirst\tfirst_ranks\tcandidates\tdecided\t-\t-\theights\n"
              "5\t1\tCOMPLETE\t180\t2\t60:1,120:1\t2+1+1+1,2+2+1,2+2+1,3+2:2\t1 0 2 0 3 0 4 5 0 ; 1 0 2 4 0 3 5 0 ; "
              "1 4 0 2 3 0 5 0 ; 1 2 5 0 3 4 0\t2,12,43,30\t4500\t4500\t-\t-\t1,2,2,3\n");
}

// A stopped count of a profile writes its INTERRUPTED record and its
// checkpoint, and a second run resumes from it: signalled once the
// checkpoint is written, on a profile of n = 9 (some 8e11 candidates) that
// no machine counts within the test.
TEST(BatchProfile, AStoppedCountKeepsItsCheckpointAndResumesFromIt) {
    TempFolder folder;
    const std::vector<std::string> count = {"count", "9", "--heights", "3,4,4,5", "--threads", "2", "--quiet",
                                            "--checkpoint", "c.cp", "--checkpoint-every", "0.01"};
    const ProcessResult first = runBatchInFolder(folder.path(), count, SIGTERM, std::chrono::milliseconds(0), "c.cp", 2);
    ASSERT_EQ(first.status, 143) << first.err;
    const std::vector<std::string> one = splitTabs(recordOf(first));
    ASSERT_EQ(one.size(), 14U) << first.out;
    EXPECT_EQ(one[2], "INTERRUPTED");
    EXPECT_EQ(one[13], "3,4,4,5");
    const long long decided = std::stoll(one[10]);
    EXPECT_GT(decided, 0);
    EXPECT_NE(first.err.find("quartex-batch: interrupted at n = 9 heights 3,4,4,5 after " + one[10] + " of " + one[9] +
                             " candidates; the counts cover the candidates decided"),
              std::string::npos)
        << first.err;
    const std::string file = readFileBytes(folder.path() / "c.cp");
    EXPECT_EQ(file.substr(0, file.find('\n')), "quartex-batch profile checkpoint 1");
    EXPECT_NE(file.find("\ndecided " + one[10] + "\n"), std::string::npos) << file;
    const ProcessResult second = runBatchInFolder(folder.path(), count, SIGTERM, std::chrono::milliseconds(0), "c.cp", 1);
    ASSERT_EQ(second.status, 143) << second.err;
    const std::vector<std::string> two = splitTabs(recordOf(second));
    ASSERT_EQ(two.size(), 14U) << second.out;
    EXPECT_GE(std::stoll(two[10]), decided);
    EXPECT_GE(std::stoll(two[3]), std::stoll(one[3]));  // the sets counted before are kept
}

// The same for a search, which writes its INTERRUPTED record with the
// candidates rejected so far; a profile of n = 11 (2.8e11 candidates) that
// is long, though not certain to be: a decided record is accepted.
TEST(BatchProfile, AStoppedSearchKeepsItsCheckpointAndResumesFromIt) {
    TempFolder folder;
    const std::vector<std::string> search = {"search", "11", "--heights", "1,3,3,3", "--threads", "2", "--quiet",
                                             "--checkpoint", "s.cp", "--checkpoint-every", "0.01"};
    const ProcessResult first = runBatchInFolder(folder.path(), search, SIGTERM, std::chrono::milliseconds(0), "s.cp", 2);
    const std::vector<std::string> one = splitTabs(recordOf(first));
    ASSERT_EQ(one.size(), kSearchFields + 4) << first.out;
    EXPECT_EQ(fieldsFrom(recordOf(first), kSearchFields), "1,3,3,3\tnone\t\ttrue");
    if (one[2] != "INTERRUPTED") {
        EXPECT_EQ(first.status, 0) << first.err;
        return;
    }
    ASSERT_EQ(first.status, 143) << first.err;
    EXPECT_EQ(first.err, "quartex-batch: interrupted at n = 11 heights 1,3,3,3 after " + one[5] + " of " + one[4] +
                             " candidates; the checkpoint holds the place to resume from\n");
    const ProcessResult second = runBatchInFolder(folder.path(), search, SIGTERM, std::chrono::milliseconds(0), "s.cp", 1);
    const std::vector<std::string> two = splitTabs(recordOf(second));
    ASSERT_EQ(two.size(), kSearchFields + 4) << second.out;
    if (two[2] == "INTERRUPTED") {
        EXPECT_EQ(second.status, 143) << second.err;
    }
    EXPECT_GE(std::stoll(two[5]), std::stoll(one[5]));
}

}  // namespace

// quartex-batch survey end to end: its records of n = 5 and 6 against the
// brute-force reference's stored answers (tests/data/reference), its
// selections, its certificates, a checkpoint that gives finished profiles
// again without deciding them, and a stop at an event of the run (a record
// line written), never at a time.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files.h"
#include "harness.h"
#include "records.h"
#include "reference_files.h"

namespace {

const std::string kSurveyHeader =
    "n\theights\tblocks\tconstraint\tverdict\ttrial\tcandidates\tcandidates_filtered\trejected\tset\tranks\tseconds\t"
    "threads";

// The records of a TSV output by their heights field, each as a map from
// column to field.
std::map<std::string, std::map<std::string, std::string>> recordsByProfile(const std::string& out) {
    const std::vector<std::string> lines = splitLines(out);
    std::map<std::string, std::map<std::string, std::string>> records;
    if (lines.empty()) return records;
    const std::vector<std::string> header = splitTabs(lines[0]);
    for (std::size_t q = 1; q < lines.size(); ++q) {
        const std::vector<std::string> fields = splitTabs(lines[q]);
        std::map<std::string, std::string> record;
        for (std::size_t k = 0; k < header.size() && k < fields.size(); ++k) record[header[k]] = fields[k];
        records[record["heights"]] = record;
    }
    return records;
}

std::string ranksText(const std::array<int, 4>& r) {
    return std::to_string(r[0]) + "," + std::to_string(r[1]) + "," + std::to_string(r[2]) + "," + std::to_string(r[3]);
}

}  // namespace

// Every stored question of n = 5 and 6, answered by one survey for each
// constraint: the verdict, the trial, the set in candidate order, the
// candidates; a profile the survey leaves out is one the constraint
// excludes.
TEST(Survey, AnswersEveryProfileAsTheReferenceDoes) {
    for (int n = 5; n <= 6; ++n) {
        std::map<std::string, std::vector<ProfileFixture>> byConstraint;
        for (const ProfileFixture& f : readProfileFixtures(n)) byConstraint[f.constraint].push_back(f);
        for (const auto& [constraint, questions] : byConstraint) {
            SCOPED_TRACE(std::to_string(n) + " " + constraint);
            std::vector<std::string> arguments = {"survey", std::to_string(n), "--threads", "2", "--quiet"};
            if (constraint == "not-antichain") arguments.emplace_back("--not-antichain");
            if (!questions[0].containing.empty()) {
                arguments.emplace_back("--containing");
                arguments.push_back(questions[0].containing);
            }
            const ProcessResult run = runBatchInFreshFolder(arguments);
            ASSERT_EQ(run.status, 0) << run.describe() << "\n" << run.err;
            EXPECT_EQ(splitLines(run.out)[0], kSurveyHeader);
            const auto records = recordsByProfile(run.out);
            EXPECT_EQ(records.size(), questions.size());
            for (const ProfileFixture& f : questions) {
                const std::string heights = profileName(f.heights);
                ASSERT_EQ(records.count(heights), 1u) << heights;
                const auto& r = records.at(heights);
                EXPECT_EQ(r.at("n"), std::to_string(n));
                EXPECT_EQ(r.at("constraint"), f.constraint) << heights;
                EXPECT_EQ(r.at("verdict"), f.trial == 0 ? "NO" : "YES") << heights;
                EXPECT_EQ(r.at("trial"), f.trial == 0 ? "" : std::to_string(f.trial)) << heights;
                EXPECT_EQ(r.at("set"), f.set) << heights;
                EXPECT_EQ(r.at("ranks"), f.trial == 0 ? "" : ranksText(f.ranks)) << heights;
                const bool filtered = !f.notAntichain;
                EXPECT_EQ(r.at("candidates_filtered"), filtered ? "true" : "false") << heights;
                EXPECT_EQ(r.at("candidates"), std::to_string(filtered ? f.candidates : f.unfiltered)) << heights;
                EXPECT_EQ(r.at("rejected"), std::to_string(f.trial == 0 ? f.candidates : f.trial - 1)) << heights;
            }
        }
    }
}

// --width W keeps the profiles whose block counts differ by at most W,
// --consecutive those of four consecutive block counts; their records are
// the full survey's.
TEST(Survey, SelectionsKeepTheirProfilesWithTheSameRecords) {
    const ProcessResult all = runBatchInFreshFolder({"survey", "7", "--threads", "2", "--quiet"});
    ASSERT_EQ(all.status, 0) << all.err;
    const auto everything = recordsByProfile(withColumnsBlanked(all.out, {"seconds"}));
    ASSERT_EQ(everything.size(), 70u);  // C(5 + 3, 4) profiles of heights 1..5
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> profiles;  // empty: count only
        std::size_t count;
    };
    const std::vector<Case> cases = {
        {{"--width", "0"}, {"1,1,1,1", "2,2,2,2", "3,3,3,3", "4,4,4,4", "5,5,5,5"}, 5},
        {{"--width", "1"}, {}, 5 * 1 + 4 * 3},  // five one-height profiles, three of two adjacent heights each for four pairs
        {{"--consecutive"}, {"1,2,3,4", "2,3,4,5"}, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"survey", "7", "--threads", "2", "--quiet"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProcessResult run = runBatchInFreshFolder(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto some = recordsByProfile(withColumnsBlanked(run.out, {"seconds"}));
        EXPECT_EQ(some.size(), c.count) << c.arguments[0];
        for (const std::string& p : c.profiles) EXPECT_EQ(some.count(p), 1u) << p;
        for (const auto& [heights, record] : some) {
            const int h1 = std::stoi(heights.substr(0, 1));
            const int h4 = std::stoi(heights.substr(6, 1));
            if (c.arguments[0] == "--width") {
                EXPECT_LE(h4 - h1, std::stoi(c.arguments[1])) << heights;
            }
            EXPECT_EQ(record, everything.at(heights)) << heights;
        }
    }
}

// JSON Lines: one object per profile with the same fields.
TEST(Survey, WritesJsonLines) {
    const ProcessResult run = runBatchInFreshFolder({"survey", "5", "--width", "0", "--format", "json", "--quiet",
                                                     "--threads", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = splitLines(run.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, lines[0].find("\"seconds\"")),
              "{\"n\": 5, \"heights\": [1, 1, 1, 1], \"blocks\": [4, 4, 4, 4], \"constraint\": \"none\", "
              "\"verdict\": \"NO\", \"trial\": null, \"candidates\": 84, \"candidates_filtered\": true, "
              "\"rejected\": 84, \"set\": null, \"ranks\": null, ");
    EXPECT_EQ(lines[1].substr(0, lines[1].find("\"seconds\"")),
              "{\"n\": 5, \"heights\": [2, 2, 2, 2], \"blocks\": [3, 3, 3, 3], \"constraint\": \"none\", "
              "\"verdict\": \"YES\", \"trial\": 129, \"candidates\": 3795, \"candidates_filtered\": true, "
              "\"rejected\": 128, \"set\": [\"1 0 2 0 3 4 5 0\", \"1 0 2 3 0 4 5 0\", \"1 2 0 3 4 0 5 0\", "
              "\"1 4 0 2 5 0 3 0\"], \"ranks\": [4, 7, 18, 45], ");
}

// --certificates DIR: one certificate per YES, named in its record; a NO
// has none.
TEST(Survey, WritesACertificateForEachYes) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "certs");
    const ProcessResult run = runBatchInFolder(folder.path(), {"survey", "5", "--containing", "12", "--quiet",
                                                               "--threads", "1", "--certificates", "certs"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = splitLines(run.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], kSurveyHeader + "\tcertificate\tcertificate_steps\tcertificate_depth");
    int yes = 0;
    for (const auto& [heights, r] : recordsByProfile(run.out)) {
        if (r.at("verdict") != "YES") {
            EXPECT_EQ(r.at("certificate"), "") << heights;
            continue;
        }
        ++yes;
        // {1,2} is rank 16 of n = 5.
        std::string name = "certs/survey-5-";
        for (const char c : heights) name += c == ',' ? '-' : c;
        EXPECT_EQ(r.at("certificate"), name + "-containing-r16.certificate");
        EXPECT_GT(std::stoi(r.at("certificate_steps")), 0);
        const std::string text = readFileBytes(folder / r.at("certificate"));
        EXPECT_NE(text.find("n 5"), std::string::npos) << text.substr(0, 200);
    }
    EXPECT_GT(yes, 0);
    EXPECT_EQ(folderEntries(folder / "certs").size(), static_cast<std::size_t>(yes));
}

// A finished survey's checkpoint gives every record again as it was
// (seconds included), deciding nothing; a checkpoint of another survey is
// refused and left as it is.
TEST(Survey, CheckpointGivesFinishedProfilesAgain) {
    TempFolder folder;
    const std::vector<std::string> arguments = {"survey", "6", "--threads", "2", "--quiet", "--checkpoint", "s.cp"};
    const ProcessResult first = runBatchInFolder(folder.path(), arguments);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string saved = readFileBytes(folder / "s.cp");
    EXPECT_EQ(splitLines(saved).size(), 2u + 35u);  // its two lines and a record per profile
    const ProcessResult again = runBatchInFolder(folder.path(), arguments);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, first.out);
    EXPECT_EQ(readFileBytes(folder / "s.cp"), saved);
    const ProcessResult other = runBatchInFolder(folder.path(), {"survey", "6", "--width", "1", "--quiet", "--checkpoint", "s.cp"});
    EXPECT_EQ(other.status, 2);
    EXPECT_EQ(other.out, "");
    EXPECT_NE(other.err.find("is of another survey"), std::string::npos) << other.err;
    EXPECT_EQ(readFileBytes(folder / "s.cp"), saved);
    // A record cut short, a profile given twice, a point that is no point
    // of its profile: each refused, the file left as it is.
    const std::string firstDone = splitLines(saved)[2];
    const std::vector<std::string> damaged = {
        saved.substr(0, saved.size() - 10) + "\n",
        saved + "done\t" + firstDone.substr(5) + "\n",
        saved.substr(0, saved.rfind("done\t")) + "current\t6,6,6,6\t1,2\t0\t0.000\n",
        saved.substr(0, saved.rfind("done\t")) + "current\t4,4,4,4\t9,9,9\t0\t0.000\n",
    };
    for (const std::string& text : damaged) {
        writeFileBytes(folder / "s.cp", text);
        const ProcessResult run = runBatchInFolder(folder.path(), arguments);
        EXPECT_EQ(run.status, 2) << text.substr(text.size() - 60);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("is damaged"), std::string::npos) << run.err;
        EXPECT_EQ(readFileBytes(folder / "s.cp"), text);
    }
}

// A survey of n = 11 runs for days. Stopped once its first record is
// written, it ends with the interrupted status and the INTERRUPTED record
// of the profile it was deciding; resumed from its checkpoint, it gives the
// records of the profiles finished before byte for byte, then goes on
// from the point it reached (stopped again at its next record).
TEST(Survey, StopsAtASignalAndResumesFromItsCheckpoint) {
    TempFolder folder;
    const std::vector<std::string> arguments = {"survey", "11", "--threads", "1", "--quiet", "--checkpoint", "s.cp",
                                                "--checkpoint-every", "0.01"};
    const ProcessResult first = runBatchInFolderUntil(folder.path(), arguments, SIGTERM, "\n11\t1,1,1,1\t");
    ASSERT_TRUE(first.exited) << first.describe();
    EXPECT_EQ(first.status, 143) << first.err;
    const std::vector<std::string> lines = splitLines(first.out);
    ASSERT_GE(lines.size(), 3u) << first.out;
    EXPECT_EQ(lines[0], kSurveyHeader);
    const std::vector<std::string> last = splitTabs(lines.back());
    ASSERT_EQ(last.size(), 13u);
    EXPECT_EQ(last[4], "INTERRUPTED");
    EXPECT_NE(first.err.find("interrupted at n = 11 profile " + last[1]), std::string::npos) << first.err;
    for (std::size_t q = 1; q + 1 < lines.size(); ++q) EXPECT_NE(splitTabs(lines[q])[4], "INTERRUPTED") << lines[q];

    // The resumed run: the finished records again, then the next record
    // (the profile stopped before, decided or stopped again).
    const std::size_t finished = lines.size() - 2;
    const ProcessResult second =
        runBatchInFolderUntil(folder.path(), arguments, SIGTERM, "\n11\t", static_cast<int>(finished) + 1);
    ASSERT_TRUE(second.exited) << second.describe();
    const std::vector<std::string> again = splitLines(second.out);
    ASSERT_GE(again.size(), finished + 2) << second.out;
    for (std::size_t q = 0; q <= finished; ++q) EXPECT_EQ(again[q], lines[q]);
    const std::vector<std::string> next = splitTabs(again[finished + 1]);
    EXPECT_EQ(next[1], last[1]);  // the profile that was stopped
    if (next[4] == "INTERRUPTED") {
        // Decided in order from the point reached: no fewer than before.
        EXPECT_GE(std::stoll(next[8]), std::stoll(last[8]));
    }
}

// Usage faults, each with status 2, a message and nothing on standard
// output.
TEST(Survey, RefusesWhatIsNoSurvey) {
    const std::vector<std::vector<std::string>> refused = {
        {"survey", "6", "--width", "5"},
        {"survey", "6", "--width", "1", "--consecutive"},
        {"survey", "6", "--not-antichain", "--containing", "12"},
        {"survey", "6", "--containing", "1|2|3"},
        {"survey", "6", "--containing", "123456"},
        {"survey", "6", "--containing", "17"},
        {"survey", "6", "--checkpoint-every", "5"},
        {"survey", "13"},
    };
    for (const auto& arguments : refused) {
        const ProcessResult run = runBatchInFreshFolder(arguments);
        std::string shown;
        for (const auto& a : arguments) shown += a + " ";
        EXPECT_EQ(run.status, 2) << shown << run.describe();
        EXPECT_NE(run.err, "") << shown;
        EXPECT_EQ(run.out, "") << shown;
    }
}

// quartex-batch run as a script would run it: its records against the
// dialogue program's answers, the forgiving partition syntax and its errors,
// the sets file, the list, the exit statuses and the orderly stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "harness.h"
#include "records.h"

namespace {

ProcessResult runBatch(const std::vector<std::string>& arguments, const std::string& input = "",
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(120000)) {
    TempFolder folder;
    RunOptions options;
    options.arguments = arguments;
    options.input = input;
    options.folder = folder.path().string();
    options.timeout = timeout;
    ProcessResult result = runProgram(builtProgram("quartex-batch"), options);
    // The program reads no list file and writes no file of its own.
    EXPECT_TRUE(folderEntries(folder.path()).empty()) << "files left in the working folder";
    return result;
}


// What quartex prints for question (b) of (n, h), as a search record without
// times: the dialogue is the reference the batch program must agree with.
std::string dialogueRecord(int n, int h) {
    TempFolder folder;
    copyLists({n}, folder.path());
    RunOptions options;
    options.folder = folder.path().string();
    options.input = std::to_string(n) + "\nb\n" + (n <= 8 ? "n\n" : "") + std::to_string(h) + "\n\n";
    const ProcessResult run = runProgram(builtProgram("quartex"), options);
    EXPECT_EQ(run.status, 0) << run.describe();
    const std::string& out = run.out;
    std::smatch m;
    const std::regex announced("there are at most ([0-9]+) 4-element sets");
    EXPECT_TRUE(std::regex_search(out, m, announced)) << out;
    const std::string candidates = m[1];
    const std::regex found("found at the ([0-9]+)th trial");
    if (!std::regex_search(out, m, found)) {
        return std::to_string(n) + "\t" + std::to_string(h) + "\tNO\t\t" + candidates + "\t" + candidates + "\t\t";
    }
    const long long trial = std::stoll(m[1]);
    // The four lines after "The generating set found is this:", without the
    // -1 padding and the final blank.
    const std::string marker = "The generating set found is this:\n";
    std::vector<std::string> set = splitLines(out.substr(out.find(marker) + marker.size()));
    std::string joined;
    for (int q = 0; q < 4; ++q) {
        std::string line = set[q];
        while (line.size() >= 3 && line.compare(line.size() - 3, 3, "-1 ") == 0) line.resize(line.size() - 3);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        joined += (q ? " ; " : "") + line;
    }
    return std::to_string(n) + "\t" + std::to_string(h) + "\tYES\t" + std::to_string(trial) + "\t" + candidates +
           "\t" + std::to_string(trial - 1) + "\t" + joined + "\t";
}

// n = 4 to 7, every height: verdict, trial, candidates, rejected and set as
// quartex gives them (the ranks are checked against the list below).
TEST(BatchSearch, AgreesWithTheDialogueForEveryHeightUpToSeven) {
    for (int n = 4; n <= 7; ++n) {
        const ProcessResult run = runBatch({"search", std::to_string(n), "--quiet"});
        ASSERT_EQ(run.status, 0) << run.describe() << run.err;
        EXPECT_EQ(run.err, "");
        const std::vector<std::string> lines = splitLines(run.out);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(n - 1)) << run.out;
        EXPECT_EQ(lines[0], kSearchHeader);
        for (int h = 1; h <= n - 2; ++h) {
            std::string record = withoutTimes(lines[static_cast<std::size_t>(h)]);
            record = record.substr(0, record.rfind('\t') + 1);  // the ranks go
            EXPECT_EQ(record, dialogueRecord(n, h)) << "n=" << n << " h=" << h;
        }
    }
}

// n = 8 and 9: the stored records, which the dialogue gave (also in the
// table of results in results/README.md).
class BatchSearchLarge : public ::testing::TestWithParam<int> {};

TEST_P(BatchSearchLarge, GivesTheStoredRecords) {
    const int n = GetParam();
    const ProcessResult run = runBatch({"search", std::to_string(n), "--height", "all", "--threads", "2", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.describe() << run.err;
    const std::vector<std::string> expected = storedRecords(n);
    const std::vector<std::string> lines = splitLines(run.out);
    ASSERT_EQ(lines.size(), expected.size() + 1) << run.out;
    for (std::size_t q = 0; q < expected.size(); ++q) {
        EXPECT_EQ(withoutTimes(lines[q + 1]), expected[q]);
        EXPECT_EQ(splitTabs(lines[q + 1]).at(kThreadsField), "2") << "threads";
    }
}

INSTANTIATE_TEST_SUITE_P(EightAndNine, BatchSearchLarge, ::testing::Values(8, 9));

// Heights in the order asked, one thread, JSON Lines: the same answers.
TEST(BatchSearch, JsonRecordsInTheOrderAsked) {
    const ProcessResult run = runBatch({"search", "6", "--height", "4,2", "--threads", "1", "--format", "json", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.describe() << run.err;
    const std::regex seconds("\"seconds\": [0-9]+\\.[0-9]{3}");
    EXPECT_EQ(std::regex_replace(run.out, seconds, "\"seconds\": S"),
              "{\"n\": 6, \"h\": 4, \"verdict\": \"NO\", \"trial\": null, \"candidates\": 10990, \"rejected\": 10990, "
              "\"set\": [], \"ranks\": [], \"seconds\": S, \"threads\": 1, \"decided_by\": {\"orbit\": 10301, \"too_few_move\": 0, "
              "\"closure_of_three\": 0, \"anchored_pair\": 514, \"split\": 173, \"fixed\": 2, \"anchored_set\": 0, "
              "\"compatible_map\": 0, \"remembered\": 0, \"closure\": 0, \"earlier_run\": 0}, \"audited\": 5, "
              "\"audit_disagreements\": 0}\n"
              "{\"n\": 6, \"h\": 2, \"verdict\": \"YES\", \"trial\": 16241, \"candidates\": 81375, \"rejected\": 16240, "
              "\"set\": [\"1 0 2 0 3 0 4 5 6 0\", \"1 0 2 3 4 0 5 0 6 0\", \"1 2 0 3 5 0 4 0 6 0\", "
              "\"1 3 0 2 6 0 4 0 5 0\"], \"ranks\": [4, 21, 63, 118], \"seconds\": S, \"threads\": 1, "
              "\"decided_by\": {\"orbit\": 13316, \"too_few_move\": 1798, \"closure_of_three\": 0, \"anchored_pair\": 1069, \"split\": 57, "
              "\"fixed\": 0, \"anchored_set\": 0, \"compatible_map\": 0, \"remembered\": 0, \"closure\": 0, "
              "\"earlier_run\": 0}, \"audited\": 8, \"audit_disagreements\": 0}\n");
}

// Without a terminal, progress comes as plain lines every 30 seconds, so a
// short run writes nothing on standard error.
TEST(BatchSearch, AShortRunWritesNothingOnStandardError) {
    const ProcessResult run = runBatch({"search", "7", "--height", "5"});
    EXPECT_EQ(run.status, 0) << run.describe();
    EXPECT_EQ(run.err, "");
}

// SIGINT and SIGTERM stop a long search at once with the record of the
// height that was running, and the status of the signal.
TEST(BatchSearch, ASignalStopsTheSearchWithAnInterruptedRecord) {
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        TempFolder folder;
        RunOptions options;
        // Height 2 of n = 10 takes a fraction of a second, height 4 about
        // four seconds on one thread: the signal comes as soon as the
        // record of height 2 is written, during height 4.
        options.arguments = {"search", "10", "--height", "2,4,6", "--threads", "1", "--quiet"};
        options.folder = folder.path().string();
        options.signal = signal;
        options.signalAfterText = "10\t2\tNO\t";
        const ProcessResult run = runProgram(builtProgram("quartex-batch"), options);
        ASSERT_TRUE(run.exited) << run.describe();
        EXPECT_EQ(run.status, status);
        // The header, h = 2 when it was decided in time, then the
        // interrupted height, and no record after it.
        const std::vector<std::string> lines = splitLines(run.out);
        ASSERT_GE(lines.size(), 2U) << run.out;
        ASSERT_LE(lines.size(), 3U) << run.out;
        if (lines.size() == 3) {
            EXPECT_EQ(splitTabs(lines[1])[2], "NO");
        }
        const std::vector<std::string> f = splitTabs(lines.back());
        ASSERT_EQ(f.size(), kSearchFields);
        const std::string h = f[1];
        EXPECT_EQ(h, lines.size() == 3 ? "4" : "2");
        EXPECT_EQ(f[2], "INTERRUPTED");
        EXPECT_EQ(f[3], "");
        const long long rejected = std::stoll(f[5]);
        EXPECT_LT(rejected, std::stoll(f[4]));
        if (h == "4") {
            EXPECT_LT(rejected, 503706837001);  // the generating set of h = 4 was not reached
        }
        EXPECT_NE(run.err.find("interrupted at n = 10 h = " + h + " after " + f[5] + " of " + f[4]), std::string::npos)
            << run.err;
    }
}

// Question (a) in every partition syntax: list syntax with and without -1,
// the dialogue's printed form, block notation with digits and with commas,
// blocks and elements in any order, singletons left out.
TEST(BatchGenerates, AcceptsEveryFormOfAPartition) {
    const ProcessResult run =
        runBatch({"generates", "4", "1 0 2 3 4 0 -1", "21|43", "  1 2 3 0 4 0 -1 -1 ", "3,1|4,2"});
    ASSERT_EQ(run.status, 0) << run.describe() << run.err;
    EXPECT_EQ(run.out,
              "n\tset\tranks\tsize\tgenerates\tseconds\n"
              "4\t1 0 2 3 4 0 ; 1 2 0 3 4 0 ; 1 2 3 0 4 0 ; 1 3 0 2 4 0\t4,7,8,12\t15\ttrue\t" +
                  splitTabs(splitLines(run.out).back()).back() + "\n");
    EXPECT_EQ(run.err, "");
}

// Nested lists reach the partition syntax whole, as one argument each
// (CLI11 would split a bracketed argument at its commas), also on a line of
// --sets; in block notation the record's set is written as a paper would.
TEST(BatchGenerates, NestedListsAreOnePartitionEach) {
    const std::string listed = "4\t1 0 2 3 4 0 ; 1 2 0 3 4 0 ; 1 2 3 0 4 0 ; 1 3 0 2 4 0\t4,7,8,12\t15\ttrue\t";
    const ProcessResult run = runBatch({"generates", "4", "[[2,3,4]]", "[[1,2],[3,4]]", "{{1, 2, 3}}", "[(1,3),(4,2)]"});
    ASSERT_EQ(run.status, 0) << run.describe() << run.err;
    EXPECT_EQ(splitLines(run.out).at(1).rfind(listed, 0), 0u) << run.out;
    const ProcessResult sets =
        runBatch({"generates", "4", "--sets", "-", "--notation", "blocks", "--format", "json"},
                 "[[2,3,4]] ; [[1,2],[3,4]] ; {{1,2,3},{4}} ; [[1,3],[2,4],]\n");
    ASSERT_EQ(sets.status, 0) << sets.describe() << sets.err;
    EXPECT_EQ(sets.out.rfind("{\"n\": 4, \"set\": [\"234\", \"12|34\", \"123\", \"13|24\"], \"ranks\": [4, 7, 8, 12]", 0), 0u)
        << sets.out;
    const ProcessResult refused = runBatch({"generates", "4", "[1,2]", "[[1,2],[3,4]]", "123", "13|24"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "quartex-batch: \"[1,2]\" is not a partition of {1,...,4}: an element outside the blocks: "
                           "write each block as a list inside the list (\"[[1,2],[3,4]]\")\n");
}

// --notation blocks wherever a command writes partitions: the same records
// field for field, only the partitions in block notation; the certificate
// keeps its lines (the checker reads them) and names the generators in
// comments; the orbits file of count is read back by generates --sets.
TEST(BatchNotation, BlockNotationWherePartitionsAreWritten) {
    struct Case {
        std::vector<std::string> arguments;
        int line;            // the record line
        std::size_t field;   // the field with partitions
        const char* blocks;  // its text with --notation blocks
    };
    const Case cases[] = {
        {{"search", "6", "--height", "2", "--threads", "1", "--quiet"}, 1, 6, "456 ; 234 ; 12|35 ; 13|26"},
        {{"count", "6", "--height", "2", "--threads", "1", "--quiet"}, 1, 7, "456 ; 234 ; 12|35 ; 13|26"},
        {{"generates", "10", "1,10|2,3", "1 2 0 3 4 0", "[[5,6,7]]", "9,10"}, 1, 1,
         "1,10|2,3 ; 1,2|3,4 ; 5,6,7 ; 9,10"},
        {{"list", "4"}, 1, 2, "1"},
        {{"list", "4"}, 15, 2, "14|23"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        const ProcessResult listed = runBatch(c.arguments);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), {"--notation", "blocks"});
        const ProcessResult blocks = runBatch(arguments);
        ASSERT_EQ(listed.status, 0) << listed.err;
        ASSERT_EQ(blocks.status, 0) << blocks.err;
        const std::vector<std::string> a = splitLines(listed.out);
        const std::vector<std::string> b = splitLines(blocks.out);
        EXPECT_EQ(a.at(0), b.at(0));  // the header
        std::vector<std::string> listedFields = splitTabs(a.at(static_cast<std::size_t>(c.line)));
        std::vector<std::string> blockFields = splitTabs(b.at(static_cast<std::size_t>(c.line)));
        EXPECT_EQ(blockFields.at(c.field), c.blocks);
        // Every other field is the same but the seconds.
        const std::size_t seconds = c.arguments[0] == "search" ? 8 : c.arguments[0] == "count" ? 11 : 5;
        for (std::size_t f = 0; f < listedFields.size(); ++f) {
            if (f != c.field && f != seconds && c.arguments[0] != "list") {
                EXPECT_EQ(listedFields[f], blockFields.at(f)) << f;
            }
        }
    }

    TempFolder files;
    const std::string certificate = (files / "c4.txt").string();
    const ProcessResult run = runBatch(
        {"generates", "4", "1 0 2 3 4 0", "12|34", "123|4", "13|24", "--certificate", certificate, "--notation", "blocks"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string text = readFileBytes(certificate);
    EXPECT_NE(text.find("# a = 234\n# b = 12|34\n# c = 123\n# d = 13|24\nn 4\na = 1 0 2 3 4 0\n"), std::string::npos)
        << text;
    const ProcessResult plain = runBatch({"generates", "4", "1 0 2 3 4 0", "12|34", "123|4", "13|24", "--certificate",
                                          (files / "plain.txt").string()});
    const std::string plainText = readFileBytes(files / "plain.txt");
    EXPECT_EQ(text.substr(text.find("\nn 4\n")), plainText.substr(plainText.find("\nn 4\n")));

    const std::string orbits = (files / "orbits.txt").string();
    const ProcessResult count = runBatch(
        {"count", "5", "--height", "2", "--threads", "1", "--quiet", "--list-orbits", orbits, "--notation", "blocks"});
    ASSERT_EQ(count.status, 0) << count.err;
    const std::string orbitLines = readFileBytes(orbits);
    EXPECT_NE(orbitLines.find("\n345 ; 23|45 ; 12|34 ; 14|25\n"), std::string::npos) << orbitLines;
    const ProcessResult again = runBatch({"generates", "5", "--sets", orbits});
    ASSERT_EQ(again.status, 0) << again.err;
    const std::vector<std::string> answers = splitLines(again.out);
    ASSERT_EQ(answers.size(), 3u) << again.out;  // the header and the two orbits
    for (std::size_t q = 1; q < answers.size(); ++q) EXPECT_EQ(splitTabs(answers[q]).at(4), "true") << answers[q];
}

TEST(BatchGenerates, ASetThatDoesNotGenerateGivesTheSizeOfItsClosure) {
    // {1,2}, {3,4}, their join and the bottom: [X] is these four.
    const ProcessResult proper = runBatch({"generates", "5", "12", "34", "12|34", "5", "--format", "json"});
    ASSERT_EQ(proper.status, 0) << proper.err;
    EXPECT_EQ(proper.out.substr(0, proper.out.find(", \"seconds\"")),
              "{\"n\": 5, \"set\": [\"1 2 0 3 0 4 0 5 0\", \"1 0 2 0 3 4 0 5 0\", \"1 2 0 3 4 0 5 0\", "
              "\"1 0 2 0 3 0 4 0 5 0\"], \"ranks\": [16, 3, 18, 1], \"size\": 4, \"generates\": false");
}

// Every kind of bad input: status 2, one line on standard error that names
// the fault, nothing on standard output.
TEST(BatchErrors, BadInputIsRefusedWithOneLineAndStatusTwo) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"generates", "4", "1 0 2 3 4 0", "12|34", "123|4", "13|25"}, "\"13|25\" is not a partition of {1,...,4}: element 5 is not in {1,...,4}"},
        {{"generates", "4", "1 0 2 3 4 0", "12|34", "123|4", "13|31"}, "\"13|31\" is not a partition of {1,...,4}: element 3 is repeated"},
        {{"generates", "4", "1 0 2 3 4 0", "12|34", "123|4", "1 3 x 0"}, "\"1 3 x 0\" is not a partition of {1,...,4}: \"x\" is not a number"},
        {{"generates", "4", "1 0 2 3 4 0", "12|34", "123|4", "12||4"}, "\"12||4\" is not a partition of {1,...,4}: an empty block"},
        {{"generates", "4", "1 0 2 3 4 0", "12|34", "123|4", "1 2 0 0"}, "an empty block"},
        {{"generates", "4", "1 0 2 3 4 0", "12|34", "123|4", "1 2 0 -1 3"}, "a number after the end marker -1"},
        {{"generates", "4", "1 0 2 3 4 0", "12|34", "123|4", "10|2"}, "\"0\" is not an element"},
        {{"generates", "4", "1 0 2 3 4 0", "12|34", "123|4", ""}, "no partition given"},
        {{"generates", "4", "1 0 2 3 4 0", "12|34", "123|4"}, "generates needs four partitions (or --sets FILE), not 3"},
        {{"generates", "4", "1 0 2 3 4 0", "12|34", "123|4", "21|34"}, "are the same partition"},
        {{"search", "6", "--height", "5"}, "--height: \"5\" is not a height of n = 6 (1 to 4, or all)"},
        {{"search", "6", "--height", "2,,3"}, "--height: \"\" is not a height"},
        {{"search", "6", "--height", "0"}, "is not a height of n = 6"},
        {{"search", "6", "--height", "3,2,3"}, "--height: 3 is given twice; give each height once"},
        {{"search", "6", "--height", "2", "--height", "3"}, "--height is given more than once; give it once"},
        {{"search", "6", "--height"}, "--height needs a value; usage: quartex-batch search N [--height"},
        {{"search", "14"}, "N: 14 is outside 4 to 13"},
        {{"search", "3"}, "N: 3 is outside 4 to 13"},
        {{"list", "abc"}, "N: \"abc\" is not a whole number (4 to 13)"},
        {{"list", "9223372036854775807"}, "N: 9223372036854775807 is outside 4 to 13"},
        {{"list", "123456789012345678901234567890"}, "N: 123456789012345678901234567890 is outside 4 to 13"},
        {{"search", "6", "--threads", "0"}, "--threads: 0 is outside 1 to 1024"},
        {{"search", "6", "--threads", "two"}, "--threads: \"two\" is not a whole number (1 to 1024)"},
        {{"search", "6", "--format", "xml"}, "--format: \"xml\" is not a record format (tsv or json)"},
        {{"search", "6", "--checkpoint-every", "5"}, "--checkpoint-every needs --checkpoint FILE"},
        {{"search", "6", "--height", "2", "--checkpoint", "cp", "--checkpoint-every", "abc"},
         "--checkpoint-every: \"abc\" is not a number (0.01 to 1e9 seconds)"},
        {{"search", "6", "--height", "2", "--checkpoint", "cp", "--checkpoint-every", "0"},
         "--checkpoint-every: 0 is outside 0.01 to 1e9 seconds"},
        {{"search", "6", "--audit", "1.5"},
         "--audit: 1.5 is outside 0 to 1 (a share of the rejected candidates, from 0 (no audit) to 1)"},
        {{"search", "6", "--audit", "nan"},
         "--audit: \"nan\" is not a number (a share of the rejected candidates, from 0 (no audit) to 1)"},
        {{"search", "6", "--height", "2", "--checkpoint", "/nonexistent/cp"},
         "checkpoint /nonexistent/cp cannot be written (cannot create /nonexistent/cp.lock: No such file or "
         "directory); give a FILE in a folder that can be written"},
        {{"search"}, "search needs N, the size of the base set (4 to 13); usage: quartex-batch search N"},
        {{"frobnicate"}, "unknown command \"frobnicate\""},
        {{}, "no command given; the commands are search, generates and list"},
        {{"--frobnicate", "list", "4"}, "unexpected argument --frobnicate before the command"},
        {{"--version", "list"}, "--version stands alone"},
        {{"list", "4", "5", "6"}, "unexpected arguments 5 6; usage: quartex-batch list N [--format tsv|json]"},
        {{"list", "4", "--quiet"}, "unexpected argument --quiet; usage: quartex-batch list N"},
        {{"generates", "4", "--sets", "/nonexistent/sets.txt"}, "cannot read /nonexistent/sets.txt"},
        {{"generates", "4", "--sets", "/"}, "cannot read /: it is a folder"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.arguments) shown += " [" + a + "]";
        const ProcessResult run = runBatch(c.arguments);
        EXPECT_EQ(run.status, 2) << shown << " " << run.describe() << " " << run.err;
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_EQ(run.err.rfind("quartex-batch: ", 0), 0U) << shown << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << shown << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << shown << ": " << run.err;
    }
}

// Thousands of sets in one run: one record per line in order, blank and
// comment lines skipped, from a file or standard input; a bad line stops
// the run there, with status 2, after the records of the sets before it.
TEST(BatchGenerates, ReadsSetsFromAFileOrStandardInput) {
    std::string sets = "# n = 4, height 2\n\n";
    for (int q = 0; q < 2000; ++q) sets += q % 2 ? "1 0 2 3 4 0 ; 12|34 ; 123|4 ; 13|24\r\n" : "12 ; 34 ; 12|34 ; 13\n";
    const ProcessResult run = runBatch({"generates", "4", "--sets", "-"}, sets);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = splitLines(run.out);
    ASSERT_EQ(lines.size(), 2001U);
    EXPECT_EQ(splitTabs(lines[1])[4], "false");
    EXPECT_EQ(splitTabs(lines[2])[4], "true");
    EXPECT_EQ(splitTabs(lines[2000])[3], "15");

    const ProcessResult bad = runBatch({"generates", "4", "--sets", "-"}, sets + "12 ; 34 ; 12|34\n");
    EXPECT_EQ(bad.status, 2);
    // The same records, but for their seconds, which a slow
    // build may round to 0.001 in one run and 0.000 in the other.
    EXPECT_EQ(withColumnsBlanked(bad.out, {"seconds"}), withColumnsBlanked(run.out, {"seconds"}));
    EXPECT_NE(bad.err.find("standard input:2003: a set is four partitions separated by \" ; \", this line holds 3"),
              std::string::npos)
        << bad.err;

    TempFolder folder;
    writeFileBytes(folder / "sets.txt", "1 0 2 3 4 0 ; 12|34 ; 123|4 ; 13|2x\n");
    const ProcessResult badFile = runBatch({"generates", "4", "--sets", (folder / "sets.txt").string()});
    EXPECT_EQ(badFile.status, 2);
    EXPECT_NE(badFile.err.find("sets.txt:1: \"13|2x\" is not a partition of {1,...,4}"), std::string::npos)
        << badFile.err;
}

// The list in the order of the list files: ranks are line positions of n.txt.
TEST(BatchList, ListsEveryPartitionWithRankAndHeight) {
    const ProcessResult four = runBatch({"list", "4"});
    ASSERT_EQ(four.status, 0);
    const std::vector<std::string> lines = splitLines(four.out);
    ASSERT_EQ(lines.size(), 16U);
    EXPECT_EQ(lines[0], "rank\theight\tpartition");
    EXPECT_EQ(lines[1], "1\t0\t1 0 2 0 3 0 4 0");
    EXPECT_EQ(lines[12], "12\t2\t1 3 0 2 4 0");
    EXPECT_EQ(lines[14], "14\t1\t1 4 0 2 0 3 0");
    EXPECT_EQ(lines[15], "15\t2\t1 4 0 2 3 0");

    // Every line of the list against the list file 9.txt.
    const ProcessResult nine = runBatch({"list", "9", "--format", "json"});
    ASSERT_EQ(nine.status, 0);
    const std::vector<std::string> records = splitLines(nine.out);
    const std::vector<std::string> file = splitLines(readFileBytes(generatedLists() / "9.txt"));
    ASSERT_EQ(records.size(), 21147U);
    for (std::size_t r = 0; r < records.size(); ++r) {
        std::string line = file[2 * r + 2];  // each partition follows a line that counts it
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream numbers(line);
        std::string text;
        for (int v = 0; numbers >> v && v != -1;) text += (text.empty() ? "" : " ") + std::to_string(v);
        ASSERT_NE(records[r].find("{\"rank\": " + std::to_string(r + 1) + ", \"height\": "), std::string::npos);
        ASSERT_NE(records[r].find("\"partition\": \"" + text + "\"}"), std::string::npos) << records[r];
    }
}

// Twelve elements, the most quartex-batch takes: the list of all B(12)
// partitions in the natural order, from all singletons to {1,12},{2,11},
// ...,{6,7}; and generates 12, in one run, for the generating set of height
// 4 that the search of that layer found and for four atoms of a chain.
TEST(BatchList, TwelveElements) {
    const ProcessResult list = runBatch({"list", "12"}, "", std::chrono::milliseconds(300000));
    ASSERT_EQ(list.status, 0) << list.describe() << list.err;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 4213598);
    EXPECT_EQ(list.out.rfind("rank\theight\tpartition\n1\t0\t1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0 10 0 11 0 12 0\n"
                             "2\t1\t1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 0 9 0 10 0 11 12 0\n",
                             0),
              0U);
    const std::string last = "\n4213597\t6\t1 12 0 2 11 0 3 10 0 4 9 0 5 8 0 6 7 0\n";
    EXPECT_EQ(list.out.substr(list.out.size() - last.size()), last);

    const std::string found = "1 0 2 0 3 0 4 0 5 0 6 0 7 0 8 9 10 11 12 0 ; 1 0 2 0 3 0 4 5 8 0 6 9 0 7 10 0 11 0 12 0 ; "
                              "1 2 4 0 3 11 0 5 0 6 7 0 8 0 9 0 10 0 12 0 ; 1 3 6 0 2 12 0 4 0 5 7 0 8 0 9 0 10 0 11 0";
    const ProcessResult sets =
        runBatch({"generates", "12", "--sets", "-"}, found + "\n1,2 ; 2,3 ; 3,4 ; 4,5\n", std::chrono::milliseconds(300000));
    ASSERT_EQ(sets.status, 0) << sets.describe() << sets.err;
    const std::vector<std::string> lines = splitLines(sets.out);
    ASSERT_EQ(lines.size(), 3U);
    const std::vector<std::string> yes = splitTabs(lines[1]);
    EXPECT_EQ(yes[1], found);
    EXPECT_EQ(yes[2], "24,6678,929763,1666087");
    EXPECT_EQ(yes[3], "4213597");
    EXPECT_EQ(yes[4], "true");
    const std::vector<std::string> no = splitTabs(lines[2]);
    EXPECT_EQ(no[3], "16");
    EXPECT_EQ(no[4], "false");
}

TEST(BatchProgram, HelpAndVersionEndWithStatusZero) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--help"}, {"search", "--help"}, {"generates", "--help"}, {"list", "--help"}}) {
        const ProcessResult run = runBatch(arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("Example"), std::string::npos) << arguments[0];
        EXPECT_NE(run.out.find("130"), std::string::npos) << "exit statuses listed";
    }
    const ProcessResult version = runBatch({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("quartex-batch ", 0), 0U) << version.out;
}

// A standard output that cannot be written ends the run with status 4, for
// records of every command, help and version alike. (The record writer
// returns the failure to the command, which returns the status; "empty" is
// a sets file without sets, whose header is written at its end.)
TEST(BatchProgram, AnOutputThatCannotBeWrittenGivesStatusFour) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"list", "5"},
          {"--help"},
          {"search", "--help"},
          {"--version"},
          {"search", "5", "--height", "2", "--quiet"},
          {"search", "5", "--height", "2", "--quiet", "--format", "json"},
          {"count", "6", "--height", "2", "--quiet"},
          {"generates", "4", "12", "34", "13", "24"},
          {"generates", "4", "--sets", "empty"},
          {"draw", "4", "12", "34", "13", "24"}}) {
        TempFolder folder;
        writeFileBytes(folder.path() / "empty", "");
        RunOptions options;
        options.arguments = arguments;
        options.folder = folder.path().string();
        options.stdoutToDevFull = true;
        const ProcessResult run = runProgram(builtProgram("quartex-batch"), options);
        EXPECT_EQ(run.status, 4) << arguments[0] << ": " << run.describe();
        EXPECT_EQ(run.err, "quartex-batch: standard output cannot be written\n") << arguments[0];
    }
}

}  // namespace

namespace {

// The record of n = 9 h = 3 without seconds and threads, from the stored
// answers.
// The record of height 4 of n = 10 without times: a search of some seconds,
// long enough to be stopped or killed part way on any build.
const std::string kRecordOf10Height4 =
    "10\t4\tYES\t503706837002\t9906881058235\t503706837001\t1 0 2 0 3 0 4 0 5 0 6 7 8 9 10 0 ; "
    "1 0 2 3 4 5 6 0 7 0 8 0 9 0 10 0 ; 1 2 0 3 7 0 4 8 0 5 9 0 6 0 10 0 ; 1 3 0 2 8 0 4 9 0 5 10 0 6 0 7 0\t"
    "24,5273,24250,45836";

ProcessResult runInFolder(const TempFolder& folder, const std::vector<std::string>& arguments) {
    return runBatchInFolder(folder.path(), arguments);
}

// A search killed by SIGKILL at random moments, each time resumed from its
// checkpoint with one or two threads, ends with the record of an
// uninterrupted run. Each moment is a checkpoint write, the first to the
// eighth of the run (one every 0.05 s of search).
TEST(BatchCheckpoint, ASearchKilledAtRandomMomentsResumesToTheSameRecord) {
    TempFolder folder;
    const std::vector<std::string> base = {"search", "10", "--height", "4", "--quiet", "--checkpoint", "h4.checkpoint",
                                           "--checkpoint-every", "0.05"};
    std::srand(20261213);
    int kills = 0;
    ProcessResult run;
    for (int attempt = 0; attempt < 12; ++attempt) {
        std::vector<std::string> arguments = base;
        arguments.push_back("--threads");
        arguments.push_back(attempt % 2 == 0 ? "2" : "1");
        const bool kill = attempt < 5;
        run = runBatchInFolder(folder.path(), arguments, kill ? SIGKILL : 0, std::chrono::milliseconds(0),
                               "h4.checkpoint", 1 + std::rand() % 8);
        if (run.exited) break;
        ASSERT_EQ(run.signal, SIGKILL) << run.describe();
        ++kills;
    }
    ASSERT_TRUE(run.exited) << run.describe();
    EXPECT_GE(kills, 1);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = splitLines(run.out);
    ASSERT_EQ(lines.size(), 2U) << run.out;
    EXPECT_EQ(withoutTimes(lines[1]), kRecordOf10Height4);
    // Only the checkpoint and its lock file are left: no half-written file
    // beside them.
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"h4.checkpoint", "h4.checkpoint.lock"}));

    // Started again, the finished checkpoint gives the same record at once,
    // seconds included, every time, and is left as it is.
    const std::string finished = readFileBytes(folder / "h4.checkpoint");
    const std::string seconds = splitTabs(lines[1]).at(8);
    EXPECT_NE(finished.find("\nseconds " + seconds + "\n"), std::string::npos) << finished << lines[1];
    for (int again = 0; again < 2; ++again) {
        const ProcessResult rerun = runInFolder(folder, base);
        EXPECT_EQ(rerun.status, 0);
        const std::string record = splitLines(rerun.out).at(1);
        EXPECT_EQ(withoutThreads(record), withoutThreads(lines[1])) << "all but the threads";
        EXPECT_EQ(readFileBytes(folder / "h4.checkpoint"), finished);
    }
}

// SIGTERM writes the checkpoint before the INTERRUPTED record; the next run
// resumes from it. The signal comes at the run's first checkpoint, a
// hundredth of a second into a search of seconds on one thread; a machine
// that ends the search before the signal arrives gives the full record,
// resumed from nothing.
TEST(BatchCheckpoint, SigtermLeavesACheckpointToResumeFrom) {
    TempFolder folder;
    const std::vector<std::string> arguments = {"search", "10", "--height", "4", "--quiet", "--checkpoint", "cp",
                                                "--threads", "1", "--checkpoint-every", "0.01"};
    const ProcessResult stopped =
        runBatchInFolder(folder.path(), arguments, SIGTERM, std::chrono::milliseconds(0), "cp");
    if (stopped.status == 0) {
        EXPECT_EQ(withoutTimes(splitLines(stopped.out).at(1)), kRecordOf10Height4);
        return;
    }
    ASSERT_EQ(stopped.status, 143) << stopped.describe() << stopped.err;
    const std::vector<std::string> f = splitTabs(splitLines(stopped.out).at(1));
    EXPECT_EQ(f[2], "INTERRUPTED");
    const std::string saved = readFileBytes(folder / "cp");
    EXPECT_NE(saved.find("\nrejected " + f[5] + "\n"), std::string::npos) << saved;
    // The record and the checkpoint give the same search time.
    EXPECT_NE(saved.find("\nseconds " + f[8] + "\n"), std::string::npos) << saved;

    // The resumed run's seconds are the checkpoint's and its own together.
    const ProcessResult resumed = runInFolder(folder, arguments);
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    const std::string record = splitLines(resumed.out).at(1);
    EXPECT_EQ(withoutTimes(record), kRecordOf10Height4);
    EXPECT_GE(std::stod(splitTabs(record).at(8)), std::stod(f[8]));
    EXPECT_NE(readFileBytes(folder / "cp").find("\nseconds " + splitTabs(record).at(8) + "\n"), std::string::npos);
}

// A checkpoint that is damaged, truncated or written for another search is
// refused with one line, status 2 and nothing on standard output, and the
// file is left as it is.
TEST(BatchCheckpoint, ABadCheckpointIsRefusedAndLeftAsItIs) {
    TempFolder folder;
    const ProcessResult first = runInFolder(folder, {"search", "7", "--height", "4", "--quiet", "--checkpoint", "cp"});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string good = readFileBytes(folder / "cp");
    std::string altered = good;
    altered[altered.find("rejected ") + 9] = altered[altered.find("rejected ") + 9] == '1' ? '2' : '1';
    struct Case {
        const char* name;
        std::string contents;
        std::vector<std::string> arguments;
        std::string reason;
    };
    const std::vector<std::string> same = {"search", "7", "--height", "4", "--checkpoint", "cp"};
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2), same, "is truncated (its checksum line is missing)"},
        {"cut before its last line end", good.substr(0, good.size() - 1), same, "is truncated (its checksum line is missing)"},
        {"empty", "", same, "is not a quartex-batch checkpoint"},
        {"altered", altered, same, "is damaged (its checksum does not match its contents)"},
        {"another height", good, {"search", "7", "--height", "3", "--checkpoint", "cp"}, "is a checkpoint of n = 7 h = 4, not of n = 7 h = 3"},
        {"another n", good, {"search", "8", "--height", "4", "--checkpoint", "cp"}, "is a checkpoint of n = 7 h = 4, not of n = 8 h = 4"},
        {"not a checkpoint", "n\th\tverdict\n", same, "is not a quartex-batch checkpoint"},
        {"of a later format", "quartex-batch checkpoint\nformat 5\nwhatever comes in format 5\n", same,
         "is of another format (checkpoint format 5; this program reads formats 1 to 4)"},
    };
    for (const Case& c : cases) {
        writeFileBytes(folder / "cp", c.contents);
        const ProcessResult run = runInFolder(folder, c.arguments);
        EXPECT_EQ(run.status, 2) << c.name << ": " << run.describe();
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_NE(run.err.find("checkpoint cp " + c.reason + "; it is left as it is"), std::string::npos)
            << c.name << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.name;
        EXPECT_EQ(readFileBytes(folder / "cp"), c.contents) << c.name;
    }
    const ProcessResult two = runInFolder(folder, {"search", "7", "--height", "3,4", "--checkpoint", "cp"});
    EXPECT_EQ(two.status, 2);
    EXPECT_NE(two.err.find("give one height"), std::string::npos);
}

}  // namespace

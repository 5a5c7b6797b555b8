// How generates stops on its list-free path: a signal while a set is
// decided ends the run as on the list path (no record for that set, the
// same message and status), after the records of the sets answered before.
// The signal waits for an event of the run (the first set's certificate
// file), and the set decided then cannot finish within the test's horizon.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>

#include "files.h"
#include "harness.h"

namespace {

// A set of n = 16 whose descent stalls and whose closure grows for hours
// (more than 575000 members after two minutes, without the end in sight).
const std::string kEndlessSet =
    "1 11 0 2 9 0 3 5 7 0 4 6 8 15 16 0 10 12 14 0 13 0 ; 1 5 7 16 0 2 9 11 13 0 3 14 15 0 4 6 0 8 12 0 10 0 ; "
    "1 5 6 10 15 16 0 2 8 0 3 12 13 0 4 14 0 7 9 0 11 0 ; 1 3 7 8 11 12 0 2 5 0 4 10 15 0 6 0 9 13 14 0 16 0";
// The path construction of n = 16 (results/construction.tsv): a YES at once.
const std::string kQuickSet =
    "1,2|3,4|5,6|7,8|9,10|11,12|13,14|15,16 ; 2,3|4,5|6,7|8,9|10,11|12,13|14,15 ; 1,3,5,7,9,11,13,15 ; "
    "2,4,6,8,10,12,14,16";

TEST(FreeStop, ASignalWhileASetIsDecidedEndsTheRunAfterTheRecordsBefore) {
    TempFolder folder;
    {
        std::ofstream sets(folder.path() / "sets.txt");
        sets << kQuickSet << "\n" << kEndlessSet << "\n";
    }
    RunOptions options;
    options.arguments = {"generates", "16", "--sets", "sets.txt", "--certificate", "c.txt"};
    options.folder = folder.path().string();
    options.signal = SIGINT;
    // Once the first set's record is out, the run decides the endless set.
    options.signalAfterText = "\tYES\tdescent\t";
    options.timeout = std::chrono::milliseconds(240000);
    const ProcessResult run = runProgram(builtProgram("quartex-batch"), options);
    ASSERT_TRUE(run.exited) << run.describe();
    EXPECT_EQ(run.status, 130) << run.err;
    EXPECT_EQ(run.err, "quartex-batch: interrupted; the records written answer the sets of sets.txt up to line 1\n");
    // The header and the first set's record, a YES.
    ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;
    EXPECT_NE(run.out.find("\tYES\tdescent\t"), std::string::npos) << run.out;
}

}  // namespace

// The partitions program as a whole: the files it leaves behind and the runs
// that end with a failure. Its dialogues are in tests/sessions/partitions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "files.h"
#include "harness.h"
#include "list_file_check.h"

namespace fs = std::filesystem;

namespace {

// The tests compare this list whole with folderEntries, so a missing file and an extra one both
// fail, and so does a different order.
const std::vector<std::string> kAllLists = {"2.txt", "3.txt", "4.txt", "5.txt",
                                            "6.txt", "7.txt", "8.txt", "9.txt"};

// The clock reading stands here in its masked form, H:M:S.MS, so output has to go through
// maskClockTimes before it is compared with this text.
const std::string kOpening =
    "Program partitions ver. August 17, 2024,\n"
    "For k=2,...,9, the program lists the partitions of\n"
    "    the set {1,2,...,k}, and prints them into k.txt\n"
    "   The computation below starts at  (hour:min:second.millisec)  H:M:S.MS .\n";

class PartitionsProgram : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for every test, so each one starts with its own
    // folder and sees no lists from another.
    TempFolder folder;
    std::string program = builtProgram("partitions");

    // Runs partitions in the folder with Enter as its input.
    ProcessResult run(RunOptions options = {}) {
        // The options come by value; input and folder are overwritten whatever the caller set,
        // while the size limit and the full console pass through.
        options.input = "\n";
        options.folder = folder.path();
        return runProgram(program, options);
    }
};

TEST_F(PartitionsProgram, AnEmptyFolderGetsTheEightListFiles) {
    const ProcessResult result = run();
    ASSERT_TRUE(result.exited && result.status == 0) << result.describe() << result.err;
    ASSERT_EQ(folderEntries(folder.path()), kAllLists);
    for (int k = 2; k <= 9; ++k) {
        SCOPED_TRACE(std::to_string(k) + ".txt");
        const std::string bytes = readFileBytes(folder / (std::to_string(k) + ".txt"));
        // The size table is indexed by k itself. Size and content are checked apart, so a file of
        // the right length with wrong partitions still fails, through listFileFault.
        EXPECT_EQ(bytes.size(), kListFileBytes[k]);
        EXPECT_EQ(listFileFault(bytes, k), "");
    }
    // Only the two smallest lists are compared byte for byte with stored fixtures; the larger ones
    // rest on their size and listFileFault.
    for (const char* name : {"2.txt", "3.txt"}) {
        EXPECT_EQ(readFileBytes(folder / name), readFileBytes(fs::path(FIXTURES_DIR) / name)) << name;
    }
}

TEST_F(PartitionsProgram, AWriteThatFailsPartWayEndsWith217) {
    // 100000 bytes hold 2.txt to 7.txt but not 8.txt.
    RunOptions limited;
    limited.fileSizeLimit = 100000;
    const ProcessResult result = run(limited);
    ASSERT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exited && result.status == 217) << result.describe();
    EXPECT_EQ(maskClockTimes(result.out), kOpening) << "ends at once, without a closing line";
    EXPECT_NE(result.err, "") << "no report on standard error";
    for (int k = 2; k <= 7; ++k) {
        const fs::path file = folder / (std::to_string(k) + ".txt");
        // This has to be fatal, since file_size throws when the file does not exist.
        ASSERT_TRUE(fs::exists(file)) << file;
        EXPECT_EQ(fs::file_size(file), kListFileBytes[k]) << file;
    }
    // Both outcomes are accepted: no 8.txt at all, or one cut short. Only a file of full length
    // would mean the limit never took effect.
    if (fs::exists(folder / "8.txt")) {
        EXPECT_LT(fs::file_size(folder / "8.txt"), kListFileBytes[8]) << "8.txt looks complete";
    }
    EXPECT_FALSE(fs::exists(folder / "9.txt"));
}

TEST_F(PartitionsProgram, AConsoleThatCannotBeWrittenEndsWith217) {
    RunOptions fullConsole;
    fullConsole.stdoutToDevFull = true;
    const ProcessResult result = run(fullConsole);
    ASSERT_FALSE(result.timedOut);
    EXPECT_TRUE(result.exited && result.status == 217) << result.describe();
    EXPECT_NE(result.err, "") << "no report on standard error";
    // The folder must stay empty: a console failure has to end the program before it creates its
    // first list.
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{}) << "went on after the failure";
}

TEST(Harness, AHungProgramIsKilledAtTheTimeLimit) {
    RunOptions options;
    options.timeout = std::chrono::milliseconds(300);
    const auto started = std::chrono::steady_clock::now();
    // pause() returns only after a signal, so the child cannot end by itself and only the 300 ms
    // limit can stop it. The bound of ten seconds below leaves room for a slow machine.
    const ProcessResult result = runInChild([] { pause(); }, options);
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.exited);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST(Harness, GeneratedListsAreTheEightFiles) {
    EXPECT_EQ(folderEntries(generatedLists()), kAllLists);
}

TEST(Harness, AChildThatEndsThroughExitLeavesTheListsInPlace) {
    const fs::path lists = generatedLists();
    // Unlike _exit, std::exit runs the atexit handlers and static destructors, so cleanup
    // registered in the child gets its chance to remove the shared lists.
    const ProcessResult result = runInChild([] { std::exit(0); }, RunOptions{});
    EXPECT_TRUE(result.exited && result.status == 0) << result.describe();
    EXPECT_EQ(folderEntries(lists), kAllLists);
}

}  // namespace

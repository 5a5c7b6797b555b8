// The partition list files as writeListFile puts them into the current folder.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "dialogue_end.h"
#include "files.h"
#include "list_file_check.h"
#include "list_file.h"
#include "process.h"
#include "rows.h"

namespace fs = std::filesystem;

namespace {

// Each entry takes three columns, right-aligned, and the line stops after its first -1. A 0 closes
// a block, so {1, 0, 2, 3, 0} is the partition 1 | 2 3 and gives five cells plus " -1", 18
// characters.
TEST(PartitionLine, EntriesBeforeTheEndEachStandBetweenSpaces) {
    struct Case {
        std::vector<std::int32_t> entries;
        std::string line;
    };
    const Case table[] = {
        {{1, 0}, "  1  0 -1"},
        {{1, 0, 2, 3, 0}, "  1  0  2  3  0 -1"},
        {{1, 2, 0}, "  1  2  0 -1"},
        {{1, 9, 0, 2, 8, 0, 3, 7, 0, 4, 6, 0, 5, 0}, "  1  9  0  2  8  0  3  7  0  4  6  0  5  0 -1"},
        {{1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0},
         "  1  0  2  0  3  0  4  0  5  0  6  0  7  0  8  0  9  0 -1"},
    };
    constexpr std::int32_t row = 29000;
    for (const Case& c : table) {
        // Fills the whole row, with -1 past the entries, so nothing of a longer earlier case stays
        // behind.
        for (int p = 1; p <= kRowLength; ++p) {
            rowStore[row].entry[p] = p <= static_cast<int>(c.entries.size()) ? c.entries[p - 1] : -1;
        }
        EXPECT_EQ(partitionLine(row), c.line);
    }
    // Reads the row the last table case left in the store, so the nine singletons must stay last:
    // 18 entries and one -1 make 19 cells of 3 characters, 57.
    EXPECT_EQ(partitionLine(row).size(), 57u) << "nine singletons make the longest line";
}

// Generated rows and an empty folder to write into.
class ListFileWriting : public ::testing::Test {
protected:
    TempFolder folder;

    // Runs before each test, so every test starts from freshly generated, unsorted rows and its
    // own folder.
    void SetUp() override {
        setFirstRow();
        generateRows();
    }

    // Sorts the list of k and writes k.txt into the folder; returns its bytes.
    std::string write(int k) {
        // Sorts in place in the shared row store; writeListFile is handed only k, so this has to
        // come first.
        sortRows(firstRow[k], lastRow[k]);
        {
            // The inner block limits the change of working folder to the write. A second write of
            // the same k in one test would meet the existing file and end the run.
            ScopedWorkingFolder inside(folder.path());
            writeListFile(k);
        }
        return readFileBytes(folder / (std::to_string(k) + ".txt"));
    }
};

TEST_F(ListFileWriting, TwoAndThreeMatchTheStoredFilesByteForByte) {
    for (int k : {2, 3}) {
        const std::string name = std::to_string(k) + ".txt";
        EXPECT_EQ(write(k), readFileBytes(fs::path(FIXTURES_DIR) / name)) << name;
    }
}

TEST_F(ListFileWriting, EveryListHasItsSizeAndLineStructure) {
    for (int k = 2; k <= kMaxListSize; ++k) {
        SCOPED_TRACE(std::to_string(k) + ".txt");
        const std::string bytes = write(k);
        EXPECT_EQ(bytes.size(), kListFileBytes[k]);
        EXPECT_EQ(listFileFault(bytes, k), "");
    }
    // All eight files went into one folder, so this also shows that no stray file was left beside
    // them.
    EXPECT_EQ(folderEntries(folder.path()),
              (std::vector<std::string>{"2.txt", "3.txt", "4.txt", "5.txt", "6.txt", "7.txt", "8.txt", "9.txt"}));
}

TEST_F(ListFileWriting, AnExistingFileIsLeftAsItIsAndTheRunEnds) {
    writeFileBytes(folder / "4.txt", "not a list\n");
    sortRows(firstRow[4], lastRow[4]);
    // Runs in a child process because the call ends its program; the first newline of the input
    // answers the <enter> prompt.
    const ProcessResult run =
        runInChild([] { endsLikeADialogueProgram([] { writeListFile(4); }); }, {.input = "\nnot read\n", .folder = folder.path()});
    EXPECT_TRUE(run.exited && run.status == 0) << run.describe();
    EXPECT_EQ(run.out,
              "The file 4.txt already exists! Remove the files 2.txt,...,9.txt from\n"
              " the current folder and restart the program again. Now hit <enter> to quit.\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFileBytes(folder / "4.txt"), "not a list\n");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"4.txt"});
}

// The dangling link counts as absent where links are followed, so the run gets past the "already
// exists" message and fails at creation instead.
TEST_F(ListFileWriting, AFileThatCannotBeCreatedEndsTheRunInOrder) {
    // Works for root too: the name leads into a folder that does not exist.
    fs::create_symlink("/nonexistent-folder/3.txt", folder / "3.txt");
    sortRows(firstRow[3], lastRow[3]);
    const ProcessResult run = runInChild([] { endsLikeADialogueProgram([] { writeListFile(3); }); }, {.input = "\n", .folder = folder.path()});
    EXPECT_TRUE(run.exited && run.status == 0) << run.describe();
    EXPECT_EQ(run.out, "Something is wrong. No disk space? Hit <enter>\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(ListFileWriting, AFailedWriteOrCloseEndsTheRunWith217) {
    struct Case {
        const char* name;
        int k;
        rlim_t limit;
    };
    // 3.txt fits the stream's buffer, so only the close can fail; 6.txt fails
    // on a write well before the end.
    const Case table[] = {{"close fails", 3, 100}, {"write fails", 6, 1000}};
    // Both cases share the folder but use different k, so a partial 3.txt can't stop the run for
    // 6.txt. Each limit must stay below the full file size, or nothing fails.
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        sortRows(firstRow[c.k], lastRow[c.k]);
        const int k = c.k;
        const rlim_t limit = c.limit;
        const ProcessResult run = runInChild(
            [k, limit] {
                // By default SIGXFSZ kills the process at the size limit; ignored, it lets the
                // write fail with an error that the code can report.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit fileSize{limit, limit};
                // Lowers the hard limit too, which an unprivileged process can't raise again, so
                // this belongs in the child.
                setrlimit(RLIMIT_FSIZE, &fileSize);
                endsLikeADialogueProgram([k] { writeListFile(k); });
            },
            {.input = "\n", .folder = folder.path()});
        EXPECT_TRUE(run.exited && run.status == 217) << run.describe();
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err, "") << "no report on standard error";
        const fs::path file = folder / (std::to_string(k) + ".txt");
        // The file may be gone or cut short, but must not have its full size; file_size would
        // throw on a missing file.
        if (fs::exists(file)) {
            EXPECT_LT(fs::file_size(file), kListFileBytes[k]) << "a failed file looks complete";
        }
    }
}

}  // namespace

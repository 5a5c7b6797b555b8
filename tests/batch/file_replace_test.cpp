// The atomic replacement of a file that checkpoints go through: through
// symbolic links, against a second writer, without stray temporaries, and
// never over a fifo; and the lock of a checkpoint with two names.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "checkpoint.h"
#include "file_replace.h"
#include "files.h"

namespace {

namespace fs = std::filesystem;

// The names a write through a link leads to, given as the link's text.
TEST(FileReplace, SymbolicLinksAreWrittenThrough) {
    struct Case {
        const char* name;
        const char* linkText;  // the link "cp" in the folder holds this
        const char* target;    // relative to the folder
    };
    const Case cases[] = {
        {"a relative link", "real", "real"},
        {"a link into a subfolder", "sub/real", "sub/real"},
        {"a link to a link", "second", "sub/real"},  // second -> sub/real
        {"a dangling link: the target is created", "sub/new", "sub/new"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        fs::create_directory(folder / "sub");
        writeFileBytes(folder / "real", "old\n");
        writeFileBytes(folder / "sub/real", "old\n");
        fs::create_symlink("sub/real", folder / "second");
        fs::create_symlink(c.linkText, folder / "cp");
        const std::string link = (folder / "cp").string();
        std::string error;
        ASSERT_TRUE(replaceFileAtomically(link, "new\n", error)) << c.name << ": " << error;
        EXPECT_TRUE(fs::is_symlink(folder / "cp")) << c.name << ": the link stays a link";
        EXPECT_EQ(readFileBytes(folder / c.target), "new\n") << c.name;
        EXPECT_EQ(readFileBytes(folder / "cp"), "new\n") << c.name;
        EXPECT_EQ(resolvedLinkPath(link), (folder / c.target).string()) << c.name;
    }
    // An absolute link.
    TempFolder folder;
    writeFileBytes(folder / "real", "old\n");
    fs::create_symlink(folder / "real", folder / "cp");
    std::string error;
    ASSERT_TRUE(replaceFileAtomically((folder / "cp").string(), "new\n", error)) << error;
    EXPECT_EQ(readFileBytes(folder / "real"), "new\n");
    EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"cp", "real"}));
}

// A fifo, a folder or a device is never replaced by a plain file.
TEST(FileReplace, RefusesWhatIsNoRegularFile) {
    TempFolder folder;
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0644), 0);
    fs::create_directory(folder / "dir");
    fs::create_symlink("fifo", folder / "link");
    struct Case {
        std::string path;
        std::string kind;
    };
    const Case cases[] = {
        {(folder / "fifo").string(), "is a fifo, not a regular file"},
        {(folder / "dir").string(), "is a folder, not a file"},
        {(folder / "link").string(), "is a fifo, not a regular file"},
        {"/dev/null", "is a character device, not a regular file"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(notRegularFault(c.path), c.kind) << c.path;
        std::string error;
        EXPECT_FALSE(replaceFileAtomically(c.path, "x\n", error)) << c.path;
        EXPECT_NE(error.find(c.kind), std::string::npos) << error;
    }
    EXPECT_TRUE(fs::is_fifo(folder / "fifo"));
    EXPECT_EQ(notRegularFault((folder / "missing").string()), "");
    // Reading a fifo checkpoint is refused at once, not after a writer came.
    Checkpoint c{};
    std::string reason;
    EXPECT_EQ(readCheckpointFile((folder / "fifo").string(), c, reason), CheckpointFile::refused);
    EXPECT_EQ(reason, "is a fifo, not a regular file");
}

// Two processes replacing one file as fast as they can: a reader only ever
// sees one of the two whole texts, and no temporary stays. With one shared
// temporary name the two wrote into the same file, which a reader found
// empty or mixed, and a rename of the other's half-written file.
TEST(FileReplace, TwoWritersNeverLeaveAPartFile) {
    TempFolder folder;
    const std::string path = (folder / "cp").string();
    const std::string texts[2] = {std::string(20000, 'a') + "\n", std::string(30000, 'b') + "\n"};
    std::string error;
    ASSERT_TRUE(replaceFileAtomically(path, texts[0], error)) << error;
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            std::string failure;
            for (int q = 0; q < 300; ++q) {
                if (!replaceFileAtomically(path, texts[w], failure)) _exit(1);
            }
            _exit(0);
        }
    }
    // Read while both write: until both have ended, and at least 200 times.
    int done = 0;
    int reads = 0;
    int statuses[2] = {-1, -1};
    while (done < 2 || reads < 200) {
        const std::string seen = readFileBytes(path);
        ASSERT_TRUE(seen == texts[0] || seen == texts[1]) << "a read of " << seen.size() << " bytes";
        ++reads;
        for (int w = 0; w < 2; ++w) {
            if (statuses[w] == -1 && waitpid(writers[w], &statuses[w], WNOHANG) == writers[w]) ++done;
        }
    }
    for (int w = 0; w < 2; ++w) EXPECT_TRUE(WIFEXITED(statuses[w]) && WEXITSTATUS(statuses[w]) == 0) << w;
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"cp"});
}

// The temporaries of dead processes go when the lock is taken; those of
// live ones, and files that only look alike, stay.
TEST(FileReplace, StrayTemporariesOfDeadRunsGoUnderTheLock) {
    TempFolder folder;
    // A process that has ended: its number is free until reused.
    const pid_t dead = fork();
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    waitpid(dead, nullptr, 0);
    const std::string d = std::to_string(dead);
    const std::string live = std::to_string(getppid());
    writeFileBytes(folder / "cp", "old\n");
    for (const std::string& name : std::vector<std::string>{"cp.new." + d + ".0", "cp.new." + d + ".17",
                                                            "cp.new." + live + ".0", "cp.new",
                                    "cp.new.x.0", "cp.new." + d, "other.new." + d + ".0"}) {
        writeFileBytes(folder / name, "part");
    }
    bool busy = false;
    std::string error;
    const int lock = lockCheckpoint((folder / "cp").string(), busy, error);
    ASSERT_GE(lock, 0) << error;
    close(lock);
    std::vector<std::string> kept = {"cp", "cp.lock", "cp.new", "cp.new." + d, "cp.new." + live + ".0", "cp.new.x.0",
                                     "other.new." + d + ".0"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(folderEntries(folder.path()), kept);
}

// Two names of one checkpoint share its lock when they are symbolic links,
// and a checkpoint with hard links is refused: its other names would keep
// the old state and their locks would not guard it.
TEST(FileReplace, TwoNamesOfOneCheckpoint) {
    TempFolder folder;
    fs::create_directory(folder / "sub");
    writeFileBytes(folder / "sub/cp", "old\n");
    fs::create_symlink("sub/cp", folder / "link");
    bool busy = false;
    std::string error;
    const int held = lockCheckpoint((folder / "sub/cp").string(), busy, error);
    ASSERT_GE(held, 0) << error;
    EXPECT_EQ(lockCheckpoint((folder / "link").string(), busy, error), -1);
    EXPECT_TRUE(busy) << error;
    close(held);
    EXPECT_EQ(folderEntries(folder / "sub"), (std::vector<std::string>{"cp", "cp.lock"}));

    fs::create_hard_link(folder / "sub/cp", folder / "hard");
    for (const char* name : {"hard", "sub/cp", "link"}) {
        EXPECT_EQ(lockCheckpoint((folder / name).string(), busy, error), -1) << name;
        EXPECT_FALSE(busy) << name;
        EXPECT_EQ(error.rfind("has 2 names (hard links)", 0), 0U) << error;
    }
}

}  // namespace

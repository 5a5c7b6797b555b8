// quartex-batch and the files it is given: empty names, closed standard
// descriptors, fifos, symbolic and hard links to a checkpoint, checkpoints
// that can no longer be written when a run is stopped, SIGHUP, and user
// input echoed in messages.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "files.h"
#include "harness.h"
#include "quoting.h"
#include "records.h"

namespace {

namespace fs = std::filesystem;

// Runs a bash script in the folder; $QB is the program (runBatchScript).
ProcessResult runScript(const TempFolder& folder, const std::string& script) {
    return runBatchScript(folder.path(), script);
}

std::string shown(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& a : arguments) text += " [" + a + "]";
    return text;
}

// An unset shell variable gives an empty name, which was taken for no
// option at all: a chain of jobs restarted from nothing every time.
TEST(BatchFiles, AnEmptyFileNameIsRefused) {
    struct Case {
        std::vector<std::string> arguments;
        std::string option;
    };
    const Case cases[] = {
        {{"search", "6", "--height", "2", "--checkpoint", ""}, "--checkpoint"},
        {{"search", "6", "--height", "2", "--certificate", ""}, "--certificate"},
        {{"search", "6", "--height", "2", "--draw", ""}, "--draw"},
        {{"count", "6", "--height", "2", "--checkpoint", ""}, "--checkpoint"},
        {{"count", "6", "--height", "2", "--list-orbits", ""}, "--list-orbits"},
        {{"generates", "4", "--sets", ""}, "--sets"},
        {{"generates", "4", "12", "34", "13", "24", "--certificate", ""}, "--certificate"},
        {{"generates", "4", "12", "34", "13", "24", "--draw", ""}, "--draw"},
        {{"draw", "4", "12", "34", "13", "24", "--output", ""}, "--output"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const ProcessResult run = runBatchInFolder(folder.path(), c.arguments);
        EXPECT_EQ(run.status, 2) << shown(c.arguments) << " " << run.describe();
        EXPECT_EQ(run.out, "") << shown(c.arguments);
        EXPECT_EQ(run.err, "quartex-batch: " + c.option + ": \"\" is not a file name (an unset shell variable?)\n")
            << shown(c.arguments);
        EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{}) << shown(c.arguments);
    }
}

// A closed descriptor 0, 1 or 2 is opened on /dev/null at the start, so no
// file the program opens takes it: with standard output closed the records
// once went into FILE.lock or the --list-orbits file, with status 0.
TEST(BatchFiles, ClosedStandardDescriptorsAreNoFiles) {
    struct Case {
        const char* name;
        std::string command;  // after "$QB "
        const char* status;
        std::string out;
        std::string err;
        std::vector<std::string> files;
    };
    const std::string status = "; echo \"status $?\" >&2\n";
    const Case cases[] = {
        {"standard output closed, a checkpoint and a list of orbits",
         "count 5 --height 2 --quiet --checkpoint cp --list-orbits orbits.txt >&-", "4", "",
         "quartex-batch: standard output cannot be written: it is closed\n", {}},
        {"standard output closed, a search", "search 6 --height 2 --quiet --checkpoint cp >&-", "4", "",
         "quartex-batch: standard output cannot be written: it is closed\n", {}},
        {"standard error closed: the record still comes, the lock file stays empty",
         "search 6 --height 2 --quiet --checkpoint cp 2>&-", "0", "record", "", {"cp", "cp.lock"}},
        {"standard input closed: --sets - is refused",
         "generates 4 --sets - <&-", "2", "", "quartex-batch: --sets -: standard input is closed\n", {}},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const ProcessResult run = runScript(folder, "\"$QB\" " + c.command + status);
        ASSERT_TRUE(run.exited) << c.name << ": " << run.describe();
        EXPECT_EQ(run.err, c.err + "status " + c.status + "\n") << c.name;
        if (c.out == "record") {
            EXPECT_EQ(splitLines(run.out).size(), 2U) << c.name << ": " << run.out;
        } else {
            EXPECT_EQ(run.out, c.out) << c.name;
        }
        EXPECT_EQ(folderEntries(folder.path()), c.files) << c.name;
        if (fs::exists(folder / "cp.lock")) {
            EXPECT_EQ(readFileBytes(folder / "cp.lock"), "") << c.name;
        }
    }
}

// A fifo given as a checkpoint blocked the run until a signal; one given as
// a certificate or a picture would hold it as long. Each is refused at once
// and left as it is.
TEST(BatchFiles, AFifoIsRefusedWhereAFileIsWritten) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"search", "6", "--height", "2", "--quiet", "--checkpoint", "fifo"},
         "checkpoint fifo is a fifo, not a regular file"},
        {{"count", "6", "--height", "2", "--quiet", "--checkpoint", "fifo"},
         "checkpoint fifo is a fifo, not a regular file"},
        {{"search", "6", "--height", "2", "--quiet", "--checkpoint", "link"},
         "checkpoint link is a fifo, not a regular file"},
        {{"search", "6", "--height", "2", "--quiet", "--certificate", "fifo"},
         "--certificate fifo is a fifo, not a regular file"},
        {{"generates", "4", "12", "34", "13", "24", "--certificate", "fifo"},
         "--certificate fifo is a fifo, not a regular file"},
        {{"generates", "4", "12", "34", "13", "24", "--draw", "fifo.svg"},
         "--draw fifo.svg is a fifo, not a regular file"},
        {{"draw", "4", "12", "34", "13", "24", "--output", "fifo"}, "--output fifo is a fifo, not a regular file"},
        {{"search", "6", "--height", "2", "--quiet", "--checkpoint", "folder"},
         "checkpoint folder is a folder, not a file"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0644), 0);
        ASSERT_EQ(mkfifo((folder / "fifo.svg").c_str(), 0644), 0);
        fs::create_symlink("fifo", folder / "link");
        fs::create_directory(folder / "folder");
        const ProcessResult run = runBatchInFolder(folder.path(), c.arguments);
        EXPECT_EQ(run.status, 2) << shown(c.arguments) << " " << run.describe();
        EXPECT_EQ(run.out, "") << shown(c.arguments);
        EXPECT_EQ(run.err, "quartex-batch: " + c.message + "\n") << shown(c.arguments);
        EXPECT_TRUE(fs::is_fifo(folder / "fifo")) << shown(c.arguments);
    }
    // With several heights a certificate is named by height and refused when
    // it is written: after the record of the height before it.
    TempFolder folder;
    ASSERT_EQ(mkfifo((folder / "cert.h3.txt").c_str(), 0644), 0);
    const ProcessResult run =
        runBatchInFolder(folder.path(), {"search", "6", "--height", "2,3", "--quiet", "--certificate", "cert.txt"});
    EXPECT_EQ(run.status, 4) << run.describe();
    EXPECT_EQ(run.err, "quartex-batch: cannot write the certificate cert.h3.txt: it is a fifo, not a regular file\n");
    EXPECT_EQ(splitLines(run.out).size(), 2U) << run.out;
}

// A checkpoint given by a symbolic link is kept in the file the link names:
// the link stays, and a later job that gives the file itself finds the
// finished state. The rename once replaced the link by a file of its own.
TEST(BatchFiles, ASymbolicLinkToACheckpointIsWrittenThrough) {
    const std::vector<std::vector<std::string>> commands = {
        {"search", "7", "--height", "3", "--quiet", "--checkpoint"},
        {"count", "6", "--height", "2", "--quiet", "--checkpoint"},
    };
    for (const std::vector<std::string>& command : commands) {
        TempFolder folder;
        fs::create_directory(folder / "store");
        fs::create_symlink("store/cp", folder / "cp");  // dangling until the first write
        std::vector<std::string> viaLink = command;
        viaLink.push_back("cp");
        const ProcessResult first = runBatchInFolder(folder.path(), viaLink);
        ASSERT_EQ(first.status, 0) << shown(viaLink) << " " << first.err;
        EXPECT_TRUE(fs::is_symlink(folder / "cp")) << shown(viaLink);
        EXPECT_EQ(folderEntries(folder / "store"), (std::vector<std::string>{"cp", "cp.lock"})) << shown(viaLink);
        const std::string saved = readFileBytes(folder / "store/cp");
        std::vector<std::string> direct = command;
        direct.push_back("store/cp");
        const ProcessResult again = runBatchInFolder(folder.path(), direct);
        ASSERT_EQ(again.status, 0) << shown(direct) << " " << again.err;
        // A finished checkpoint gives its record again, seconds included.
        EXPECT_EQ(again.out, first.out) << shown(direct);
        EXPECT_EQ(readFileBytes(folder / "store/cp"), saved) << shown(direct);
        EXPECT_EQ(folderEntries(folder.path()), (std::vector<std::string>{"cp", "store"})) << shown(direct);
    }
}

// Two names of one file (a hard link) would part at the first write, and
// their locks would not guard each other: refused, whichever name is given.
TEST(BatchFiles, ACheckpointWithHardLinksIsRefused) {
    TempFolder folder;
    const ProcessResult made = runBatchInFolder(folder.path(), {"search", "6", "--height", "2", "--quiet", "--checkpoint", "cp"});
    ASSERT_EQ(made.status, 0) << made.err;
    fs::create_hard_link(folder / "cp", folder / "other");
    for (const char* name : {"cp", "other"}) {
        const ProcessResult run =
            runBatchInFolder(folder.path(), {"search", "6", "--height", "2", "--quiet", "--checkpoint", name});
        EXPECT_EQ(run.status, 2) << name;
        EXPECT_EQ(run.out, "") << name;
        EXPECT_EQ(run.err, std::string("quartex-batch: checkpoint ") + name +
                               " has 2 names (hard links): each write makes it a new file, which the other names "
                               "would not see; keep one name and give that (a symbolic link is followed)\n")
            << name;
    }
}

// The stop message says what the checkpoint holds: the place of the stop
// when that write succeeded, else the place of the last write that did, or
// that none did. Its folder is removed while the run goes on (a full disk
// shows the same). SIGHUP, as a closed terminal sends it, stops as SIGTERM
// does, with status 129.
TEST(BatchFiles, TheStopMessageSaysWhatTheCheckpointHolds) {
    struct Case {
        const char* name;
        const char* command;   // a run that lasts for days, in folder d
        const char* waitFor;   // the file to wait for before the folder goes
        bool removeFolder;
        const char* signal;
        const char* status;
        const char* note;
    };
    const char* search = "search 11 --height 7 --threads 1 --quiet --checkpoint d/cp";
    const char* count = "count 11 --height 7 --threads 1 --quiet --checkpoint d/cp";
    const Case cases[] = {
        {"search, the stop written", search, "d/cp", false, "TERM", "143",
         "; the checkpoint holds the place to resume from"},
        {"search, SIGHUP", search, "d/cp", false, "HUP", "129", "; the checkpoint holds the place to resume from"},
        {"count, SIGHUP", count, "d/cp", false, "HUP", "129", "; the checkpoint holds the place to resume from"},
        {"search, written before", search, "d/cp", true, "TERM", "143",
         "; the checkpoint could not be written at the stop: the last one written holds the place after "},
        {"count, written before", count, "d/cp", true, "TERM", "143",
         "; the checkpoint could not be written at the stop: the last one written holds the place after "},
        {"search, never written", search, "d/cp.lock", true, "INT", "130",
         "; no checkpoint could be written: a new run starts from the beginning"},
        {"count, never written", count, "d/cp.lock", true, "INT", "130",
         "; no checkpoint could be written: a new run starts from the beginning"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        // Written at once and often, or (waiting for the lock) never before the stop.
        const std::string every = c.waitFor == std::string("d/cp") ? " --checkpoint-every 0.01" : " --checkpoint-every 1e9";
        const std::string script = std::string("mkdir d\n\"$QB\" ") + c.command + every + " &\npid=$!\n" +
                                   "while [ ! -e " + c.waitFor + " ]; do sleep 0.01; done\n" +
                                   (c.removeFolder ? "cp d/cp saved 2>/dev/null; mv d gone; rm -rf gone\n" : "") + "kill -" +
                                   c.signal + " $pid\nwait $pid\necho \"status $?\" >&2\n";
        const ProcessResult run = runScript(folder, script);
        ASSERT_TRUE(run.exited) << c.name << ": " << run.describe();
        const std::vector<std::string> lines = splitLines(run.out);
        ASSERT_EQ(lines.size(), 2U) << c.name << ": " << run.out << run.err;
        const std::vector<std::string> f = splitTabs(lines[1]);
        EXPECT_EQ(f.at(2), "INTERRUPTED") << c.name;
        const std::vector<std::string> err = splitLines(run.err);
        ASSERT_GE(err.size(), 2U) << c.name << ": " << run.err;
        EXPECT_EQ(err.back(), std::string("status ") + c.status) << c.name;
        const std::string& stop = err[err.size() - 2];
        EXPECT_EQ(stop.rfind("quartex-batch: interrupted at n = 11 h = 7 after ", 0), 0U) << c.name << ": " << stop;
        const std::size_t at = stop.find(c.note);
        ASSERT_NE(at, std::string::npos) << c.name << ": " << stop;
        // The decided candidates: the record's field, and the checkpoint's line.
        const bool counting = std::string(c.command).rfind("count", 0) == 0;
        const std::string decided = counting ? f.at(10) : f.at(5);
        const std::string key = counting ? "\ndecided " : "\nrejected ";
        if (!c.removeFolder) {
            EXPECT_NE(readFileBytes(folder / "d/cp").find(key + decided + "\n"), std::string::npos) << c.name;
        } else if (c.waitFor == std::string("d/cp")) {
            // The place named is one a checkpoint was written at: at or after
            // the copy taken before the folder went, at or before the stop.
            const std::string rest = stop.substr(at + std::string(c.note).size());
            const long long named = std::stoll(rest);
            const std::string copy = readFileBytes(folder / "saved");
            const long long copied = std::stoll(copy.substr(copy.find(key) + key.size()));
            EXPECT_GE(named, copied) << c.name << ": " << stop;
            EXPECT_LE(named, std::stoll(decided)) << c.name << ": " << stop;
            EXPECT_EQ(rest.substr(rest.find(' ')), " candidates") << c.name << ": " << stop;
        }
    }
}

// A run under nohup (SIGHUP ignored) goes on at SIGHUP: only the TERM after
// it stops the run.
TEST(BatchFiles, AnIgnoredSighupStaysIgnored) {
    TempFolder folder;
    const ProcessResult run = runScript(
        folder, "trap '' HUP\n\"$QB\" search 11 --height 7 --threads 1 --quiet --checkpoint cp --checkpoint-every 0.01 &\n"
                "pid=$!\nwhile [ ! -e cp ]; do sleep 0.01; done\nkill -HUP $pid; kill -TERM $pid\nwait $pid\n"
                "echo \"status $?\" >&2\n");
    ASSERT_TRUE(run.exited) << run.describe();
    EXPECT_EQ(splitLines(run.err).back(), "status 143") << run.err;
    EXPECT_EQ(splitTabs(splitLines(run.out).at(1)).at(2), "INTERRUPTED") << run.out;
}

// Input echoed in a message is quoted as typed while it is ordinary, and
// escaped and shortened when it is not: a line feed forged a second
// message, an escape sequence drove the terminal, a NUL cut the message.
TEST(BatchFiles, EchoedInputIsEscapedAndShortened) {
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    const std::string longField(61440, '7');
    const Case cases[] = {
        {{"generates", "4", "12", "34", "13", "1\nquartex-batch: forged"},
         "quartex-batch: \"1\\nquartex-batch: forged\" is not a partition of {1,...,4}: \"quartex-batch:\" is not a "
         "number\n"},
        {{"frobnicate\x1b[2J"}, "quartex-batch: unknown command \"frobnicate\\x1b[2J\"; the commands are search, "
                               "generates, list, draw, count and survey (see --help)\n"},
        {{"search", "6", "--height", "2\t"}, "quartex-batch: --height: \"2\\t\" is not a height of n = 6 (1 to 4, or "
                                            "all)\n"},
        {{"list", longField}, "quartex-batch: N: " + std::string(kShownInputHead, '7') + "... (61440 bytes) is outside 4 to 13\n"},
        {{"draw", "4", "12", "34", "13", "24", "--format", "svg\ntikz"},
         "quartex-batch: --format: svg\\ntikz not in {tikz,svg}; see quartex-batch draw --help\n"},
        {{"search", "6", "--height", "2", "--draw", "a\nb"},
         "quartex-batch: --draw a\\nb: the extension names the format: .tex or .tikz (TikZ), .svg\n"},
        {{"search", "6", "--height", "2", "--checkpoint", "no\x1b/cp"},
         "quartex-batch: checkpoint no\\x1b/cp cannot be written (cannot create no\\x1b/cp.lock: No such file or "
         "directory); give a FILE in a folder that can be written\n"},
    };
    for (const Case& c : cases) {
        const ProcessResult run = runBatchInFreshFolder(c.arguments);
        EXPECT_EQ(run.status, 2) << shown(c.arguments);
        EXPECT_EQ(run.err, c.err) << shown(c.arguments);
    }
    // A NUL byte in a line of a sets file no longer cuts the message.
    TempFolder folder;
    writeFileBytes(folder / "sets.txt", std::string("12 ; 34 ; 13 ; 1\0x\n", 20));
    const ProcessResult run = runBatchInFolder(folder.path(), {"generates", "4", "--sets", "sets.txt"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "quartex-batch: sets.txt:1: \"1\\x00x\" is not a partition of {1,...,4}: \"1\\x00x\" is not a "
                       "number\n");
}

}  // namespace

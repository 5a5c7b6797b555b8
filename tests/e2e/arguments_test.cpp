// The command line of the three dialogue programs: --help and --version
// answer and end, anything else is refused with the usage lines. No case may
// read standard input or leave a file behind; partitions in particular must
// not start writing its list files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "harness.h"

namespace {

// The name serves twice: builtProgram finds the executable by it, and the expected help, version
// and usage texts are built from it.
struct ProgramCase {
    const char* name;
    const char* version;  // the date of its banner
};

// Each date is compared with two outputs, the whole --version line and the dialogue's banner, so a
// new program date has to be entered here too.
const ProgramCase kPrograms[] = {
    {"partitions", "August 17, 2024"},
    {"quartex", "August 20, 2024"},
    {"quartex-slim", "August 19, 2024"},
};

// Selects the branch of the switch below, and with it the exit status and which of the two output
// streams must stay empty.
enum class Answer { help, version, usage };

struct ArgumentCase {
    const char* what;
    std::vector<std::string> arguments;
    Answer answer;
};

// Only a single, exactly spelled option is accepted: "--hel" is not completed to "--help", and two
// arguments are refused even where each would be valid alone.
const ArgumentCase kArgumentCases[] = {
    {"help", {"--help"}, Answer::help},
    {"short help", {"-h"}, Answer::help},
    {"version", {"--version"}, Answer::version},
    {"unknown option", {"--bogus"}, Answer::usage},
    {"an answer on the command line", {"4"}, Answer::usage},
    {"an empty argument", {""}, Answer::usage},
    {"help twice", {"--help", "--help"}, Answer::usage},
    {"help and version", {"--help", "--version"}, Answer::usage},
    {"version and a positional argument", {"--version", "4"}, Answer::usage},
    {"a prefix of help", {"--hel"}, Answer::usage},
};

// Standard input is a file holding answers, so that any read moves the offset
// that the test process shares with the program.
class AnswersFile {
public:
    explicit AnswersFile(const TempFolder& scratch) {
        const std::filesystem::path file = scratch / "answers";
        writeFileBytes(file, "4\na\n1 0 2 0 3 4 0\n\n");
        // O_CLOEXEC closes this descriptor itself at exec. A duplicate made by dup2 does not
        // inherit the flag and still shares the file offset.
        fd_ = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        // Throwing from the constructor means the destructor does not run, so close is never
        // called with -1.
        if (fd_ < 0) throw std::runtime_error("cannot open the answers file");
    }
    ~AnswersFile() { close(fd_); }
    // The object owns its descriptor; a copy would close the same number a second time.
    AnswersFile(const AnswersFile&) = delete;
    AnswersFile& operator=(const AnswersFile&) = delete;
    int fd() const { return fd_; }
    // Seeking by 0 from the current position reports the offset without moving it. A failing lseek
    // gives -1, which also differs from the expected 0.
    off_t offset() const { return lseek(fd_, 0, SEEK_CUR); }

private:
    int fd_ = -1;
};

TEST(ProgramArguments, AreAnsweredOrRefusedWithoutTouchingInputOrFiles) {
    for (const ProgramCase& program : kPrograms) {
        const std::string path = builtProgram(program.name);
        // An empty path means that this build lacks the program, so its cases are skipped and the
        // others still run.
        if (path.empty()) continue;
        const std::string name = program.name;
        const std::string usage =
            "usage: " + name + " [--help | --version]\n" + name + " takes its answers as typed lines; see --help\n";
        for (const ArgumentCase& c : kArgumentCases) {
            SCOPED_TRACE(name + ", " + c.what);
            // Two folders, because the answers file must lie outside the one the program runs in:
            // there it would be counted as a file left behind.
            TempFolder folder, scratch;
            const AnswersFile answers(scratch);
            RunOptions options;
            options.arguments = c.arguments;
            options.inputDescriptor = answers.fd();
            options.folder = folder.path();
            const ProcessResult result = runProgram(path, options);
            // The status means something only after a normal exit. A failure here leaves the whole
            // test, so the remaining cases and programs are not run.
            ASSERT_TRUE(result.exited) << result.describe();
            // The answers would be consumed from offset 0: reading just "4" and its line end would
            // already leave the offset at 2 or beyond.
            EXPECT_EQ(answers.offset(), 0) << "read standard input";
            EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{}) << "left files behind";
            switch (c.answer) {
                case Answer::help:
                    EXPECT_EQ(result.status, 0);
                    EXPECT_EQ(result.err, "");
                    // rfind with position 0 can match only at the start, so this is a prefix test:
                    // 0 if the text begins with the name, npos otherwise.
                    EXPECT_EQ(result.out.rfind(name + ": ", 0), 0u) << result.out;
                    for (const char* essential : {"typed line", "Exit status 0", "Exit status 217", "Exit status 2",
                                                  "quartex-batch", ".txt"}) {
                        EXPECT_NE(result.out.find(essential), std::string::npos) << essential << "\n" << result.out;
                    }
                    EXPECT_EQ(result.out.back(), '\n');
                    break;
                case Answer::version:
                    EXPECT_EQ(result.status, 0);
                    EXPECT_EQ(result.err, "");
                    EXPECT_EQ(result.out, name + " version " + program.version + "\n");
                    break;
                case Answer::usage:
                    // A refusal goes to standard error alone, with a status different from that of
                    // help and version, so a calling script can tell them apart.
                    EXPECT_EQ(result.status, 2);
                    EXPECT_EQ(result.out, "");
                    EXPECT_EQ(result.err, usage);
                    break;
            }
        }
    }
}

// The version printed is the one the dialogue's banner shows.
TEST(ProgramArguments, VersionMatchesTheBanner) {
    for (const ProgramCase& program : kPrograms) {
        const std::string path = builtProgram(program.name);
        if (path.empty()) continue;
        SCOPED_TRACE(program.name);
        TempFolder folder;
        copyLists({2, 3, 4, 5, 6, 7, 8, 9}, folder.path());
        RunOptions options;
        options.folder = folder.path();
        // The 3 answers the question for n, and the empty line is there for a closing <enter>
        // prompt.
        options.input = "3\n\n";  // partitions refuses at once; the analysers refuse n = 3
        const ProcessResult result = runProgram(path, options);
        ASSERT_TRUE(result.exited && result.status == 0) << result.describe() << result.err;
        // The banners differ in the words before the date ("quartex version" but "quartex-slim,
        // version"), so only the date and the comma after it are looked for.
        EXPECT_NE(result.out.find(std::string(program.version) + ","), std::string::npos) << result.out;
    }
}

TEST(ProgramArguments, HelpToAConsoleThatCannotBeWrittenEndsWith217) {
    for (const ProgramCase& program : kPrograms) {
        const std::string path = builtProgram(program.name);
        if (path.empty()) continue;
        SCOPED_TRACE(program.name);
        TempFolder folder;
        RunOptions options;
        options.arguments = {"--help"};
        options.folder = folder.path();
        // Writes to /dev/full fail with "no space left on device". With buffered output the error
        // may surface only at the flush, so the program has to check that as well to reach status
        // 217.
        options.stdoutToDevFull = true;
        const ProcessResult result = runProgram(path, options);
        EXPECT_TRUE(result.exited && result.status == 217) << result.describe();
        // Standard output cannot carry the complaint here, so some message must arrive on standard
        // error; its wording is left open.
        EXPECT_NE(result.err, "");
    }
}

}  // namespace

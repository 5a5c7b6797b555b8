// Operations that fail under the programs: a list file that stops growing
// part way, and a console that can no longer be written or read. Each ends
// the program at once with exit status 217 and a report on standard error,
// never with a partial list file left behind or a program that goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "harness.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// ---- A list file write that fails part way ----------------------------------

struct SizeLimitCase {
    const char* name;
    long long limit;                    // RLIMIT_FSIZE in bytes
    const char* failing;                // the list file whose write fails
    std::vector<std::string> complete;  // the list files that fit
};

// 2.txt to 9.txt have 232, 460, 1262, 4387, 17843, 80813, 401909 and 2155556
// bytes; a limit one byte short of a file makes its very last write fail.
const SizeLimitCase kSizeLimits[] = {
    {"nothing_fits", 0, "2.txt", {}},
    {"2_txt_one_byte_short", 231, "2.txt", {}},
    {"only_2_txt_fits", 232, "3.txt", {"2.txt"}},
    {"4_txt_fails_at_its_first_flush", 1000, "4.txt", {"2.txt", "3.txt"}},
    {"8_txt_one_byte_short", 401908, "8.txt", {"2.txt", "3.txt", "4.txt", "5.txt", "6.txt", "7.txt"}},
    {"9_txt_fails", 401909, "9.txt", {"2.txt", "3.txt", "4.txt", "5.txt", "6.txt", "7.txt", "8.txt"}},
};

class ListWriteFails : public ::testing::TestWithParam<SizeLimitCase> {};

TEST_P(ListWriteFails, EndsWith217AndRemovesThePartialFile) {
    const SizeLimitCase& limitCase = GetParam();
    TempFolder folder;
    RunOptions options;
    options.folder = folder.path();
    options.input = "\n";
    options.fileSizeLimit = limitCase.limit;
    const ProcessResult run = runProgram(builtProgram("partitions"), options);

    ASSERT_FALSE(run.timedOut);
    EXPECT_TRUE(run.exited && run.status == 217) << run.describe();
    EXPECT_NE(run.err.find(limitCase.failing), std::string::npos) << "the report should name the file:\n" << run.err;
    EXPECT_EQ(run.out.find("terminated at"), std::string::npos) << "went on after the failure:\n" << run.out;
    EXPECT_EQ(folderEntries(folder.path()), limitCase.complete);
    for (const std::string& name : limitCase.complete) {
        EXPECT_EQ(readFileBytes(folder / name), readFileBytes(generatedLists() / name)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(SizeLimits, ListWriteFails, ::testing::ValuesIn(kSizeLimits),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A console that fails -----------------------------------------------------

enum class Console {
    outputClosed,       // no standard output at all
    outputPipeNoReader, // standard output is a pipe whose reader is gone
    outputReaderLeaves, // the reader takes the first line and goes before the
                        // first answer is typed
    outputFull,         // every write fails (/dev/full)
    inputClosed,        // no standard input at all
};

struct ConsoleCase {
    const char* name;
    const char* program;
    Console console;
    const char* report;  // part of the report on standard error
};

const ConsoleCase kConsoleCases[] = {
    {"partitions_output_closed", "partitions", Console::outputClosed, "console cannot be written"},
    {"partitions_pipe_without_reader", "partitions", Console::outputPipeNoReader, "console cannot be written"},
    {"partitions_input_closed", "partitions", Console::inputClosed, "console cannot be read"},
    {"quartex_output_closed", "quartex", Console::outputClosed, "console cannot be written"},
    {"quartex_pipe_without_reader", "quartex", Console::outputPipeNoReader, "console cannot be written"},
    {"quartex_reader_leaves", "quartex", Console::outputReaderLeaves, "console cannot be written"},
    {"quartex_output_full", "quartex", Console::outputFull, "console cannot be written"},
    {"quartex_input_closed", "quartex", Console::inputClosed, "console cannot be read"},
    {"quartex_slim_output_closed", "quartex-slim", Console::outputClosed, "console cannot be written"},
    {"quartex_slim_reader_leaves", "quartex-slim", Console::outputReaderLeaves, "console cannot be written"},
    {"quartex_slim_input_closed", "quartex-slim", Console::inputClosed, "console cannot be read"},
};

// A whole run's worth of answers: n = 4, question (a) with a generating set.
const std::string kAnswers = "4\na\n1 0 2 0 3 4 0\n1 0 2 3 0 4 0\n1 2 0 3 0 4 0\n1 4 0 2 0 3 0\n\n";

struct ConsoleRun {
    bool exited = false;
    int status = -1;
    int signal = 0;
    bool timedOut = false;
    std::string err;
    std::chrono::steady_clock::duration took{};
};

// Runs the program in the folder with its console set up as asked; the
// answers come through a pipe once the output reader (if any) has gone,
// standard error goes to a file.
ConsoleRun runWithConsole(const std::string& program, const fs::path& folder, Console console) {
    int inputFds[2] = {-1, -1};
    if (pipe2(inputFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    int pipeFds[2] = {-1, -1};
    const bool piped = console == Console::outputPipeNoReader || console == Console::outputReaderLeaves;
    if (piped && pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    if (console == Console::outputPipeNoReader) {
        close(pipeFds[0]);
        pipeFds[0] = -1;
    }
    std::signal(SIGPIPE, SIG_IGN);
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Only async-signal-safe calls until exec.
        if (chdir(folder.c_str()) != 0) _exit(126);
        const int err = open("stderr", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (err < 0 || dup2(err, 2) < 0) _exit(126);
        if (console == Console::inputClosed) {
            close(0);
        } else if (dup2(inputFds[0], 0) < 0) {
            _exit(126);
        }
        if (console == Console::outputClosed) {
            close(1);
        } else if (piped) {
            if (dup2(pipeFds[1], 1) < 0) _exit(126);
        } else {
            const int out = open(console == Console::outputFull ? "/dev/full" : "/dev/null", O_WRONLY | O_CLOEXEC);
            if (out < 0 || dup2(out, 1) < 0) _exit(126);
        }
        signal(SIGPIPE, SIG_DFL);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (piped) close(pipeFds[1]);
    if (console == Console::outputReaderLeaves) {
        // Read up to the first line end, then close the pipe.
        for (char c = 0; c != '\n' && read(pipeFds[0], &c, 1) == 1;) {
        }
        close(pipeFds[0]);
    }
    close(inputFds[0]);
    if (write(inputFds[1], kAnswers.data(), kAnswers.size()) != static_cast<ssize_t>(kAnswers.size()) &&
        console != Console::inputClosed) {
        throw std::runtime_error("cannot write the answers");
    }
    close(inputFds[1]);

    ConsoleRun result;
    int waitStatus = 0;
    const auto deadline = started + 30s;
    while (waitpid(pid, &waitStatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            waitpid(pid, &waitStatus, 0);
            break;
        }
        std::this_thread::sleep_for(2ms);
    }
    result.took = std::chrono::steady_clock::now() - started;
    if (WIFEXITED(waitStatus)) {
        result.exited = true;
        result.status = WEXITSTATUS(waitStatus);
    } else if (WIFSIGNALED(waitStatus)) {
        result.signal = WTERMSIG(waitStatus);
    }
    result.err = readFileBytes(folder / "stderr");
    return result;
}

class FailingConsole : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(FailingConsole, EndsAtOnceWith217) {
    const ConsoleCase& consoleCase = GetParam();
    const std::string program = builtProgram(consoleCase.program);
    if (program.empty()) GTEST_SKIP() << "this build has no " << consoleCase.program;
    TempFolder folder;
    copyLists({4}, folder.path());
    const ConsoleRun run = runWithConsole(program, folder.path(), consoleCase.console);

    ASSERT_FALSE(run.timedOut) << "still running after 30 s";
    EXPECT_TRUE(run.exited && run.status == 217)
        << (run.exited ? "exit " + std::to_string(run.status) : "signal " + std::to_string(run.signal));
    EXPECT_NE(run.err.find(consoleCase.report), std::string::npos) << "stderr:\n" << run.err;
    EXPECT_LT(run.took, 10s);
}

INSTANTIATE_TEST_SUITE_P(Consoles, FailingConsole, ::testing::ValuesIn(kConsoleCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

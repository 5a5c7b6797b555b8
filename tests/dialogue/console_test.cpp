// Console helpers and the run clock. Everything that reads standard input or
// ends the program runs in a child process with the input fed through a pipe.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console.h"
#include "dialogue_end.h"
#include "process.h"

namespace {

// Runs body in a child with input as its standard input, so code that ends the program ends only
// the child and the test can check its status and both outputs. Whatever body changes in globals,
// such as the clock source, stays in the child.
ProcessResult inChild(const std::string& input, const std::function<void()>& body) {
    RunOptions options;
    options.input = input;
    options.timeout = std::chrono::seconds(20);
    return runInChild([&body] { endsLikeADialogueProgram(body); }, options);
}

// Reads the given number of lines and prints each between brackets.
ProcessResult readLines(const std::string& input, int count) {
    // Asking for one read more than the input has lines is how the tests below reach the end of
    // input.
    return inChild(input, [count] {
        for (int i = 0; i < count; ++i) {
            // The brackets make an empty line and trailing blanks visible in the compared output.
            std::printf("[%s]\n", readLine().c_str());
            std::fflush(stdout);  // an unchecked failure drops unflushed output
        }
    });
}

// Reads the given number of integers and prints each on a line.
ProcessResult readIntegers(const std::string& input, int count) {
    return inChild(input, [count] {
        for (int i = 0; i < count; ++i) {
            std::printf("%d\n", static_cast<int>(readInteger()));
            std::fflush(stdout);
        }
    });
}

// The status counts only for a child that exited by itself; one ended by a signal fails here
// whatever its status field holds.
bool endedWith(const ProcessResult& run, int status) { return run.exited && run.status == status; }

// ---- Run clock ---------------------------------------------------------------

ClockStamp nextStamp;
// A plain function, as it is handed over by name, so the time it reports has to come from the
// global nextStamp, set before each runClock call.
ClockStamp fixedClock() { return nextStamp; }

// No field is padded with zeros, and the part after the dot is a count of milliseconds, not a
// decimal fraction: {0, 0, 1, 2} gives 0:0:1.2, meaning 2 ms, while 100 ms gives .100.
TEST(RunClock, StampsArePlainDecimal) {
    struct Case {
        ClockStamp stamp;
        const char* text;
    };
    const Case table[] = {{{9, 5, 3, 7}, "9:5:3.7"},
                          {{0, 0, 0, 0}, "0:0:0.0"},
                          {{23, 59, 59, 999}, "23:59:59.999"},
                          {{10, 20, 30, 100}, "10:20:30.100"},
                          {{0, 0, 1, 2}, "0:0:1.2"}};
    for (const Case& c : table) EXPECT_EQ(formatStamp(c.stamp), c.text);
}

// Each runClock(true) replaces the start stamp, so the closing line names the second start,
// 23:59:59.999, and not 9:5:3.7. The end stamp is smaller than the start, as after midnight, and
// is printed as it is.
TEST(RunClock, StartAndClosingLines) {
    const ProcessResult run = inChild("", [] {
        setClockSource(fixedClock);
        nextStamp = {9, 5, 3, 7};
        runClock(true);
        nextStamp = {23, 59, 59, 999};
        runClock(true);
        nextStamp = {0, 0, 1, 2};
        runClock(false);
        std::printf("start %s end %s\n", formatStamp(clockStartStamp()).c_str(),
                    formatStamp(clockEndStamp()).c_str());
    });
    ASSERT_TRUE(endedWith(run, 0)) << run.describe() << run.err;
    EXPECT_EQ(run.out,
              "   The computation below starts at  (hour:min:second.millisec)  9:5:3.7 .\n"
              "   The computation below starts at  (hour:min:second.millisec)  23:59:59.999 .\n"
              "   The computation above started at (hour:min:second.millisec)  23:59:59.999\n"
              "               and terminated at (hour:min:seconc.millisecond)  0:0:1.2 .\n"
              "start 23:59:59.999 end 0:0:1.2\n");
}

// The child takes no stamp itself, and the runClock calls of the test above happen in another
// child, so they cannot show up here.
TEST(RunClock, StampsAreZeroUntilTaken) {
    const ProcessResult run = inChild("", [] {
        std::printf("%s %s\n", formatStamp(clockStartStamp()).c_str(), formatStamp(clockEndStamp()).c_str());
    });
    EXPECT_EQ(run.out, "0:0:0.0 0:0:0.0\n");
}

TEST(RunClock, LocalClockReadingsAreInRange) {
    setClockSource(nullptr);
    const ClockStamp now = localClock();
    EXPECT_LE(now.hour, 23);
    EXPECT_LE(now.minute, 59);
    // 60 rather than 59 leaves room for a leap second, which the C library's broken-down time can
    // report.
    EXPECT_LE(now.second, 60);
    EXPECT_LE(now.millisecond, 999);
}

// ---- readLine ----------------------------------------------------------------

TEST(ReadLine, Lines) {
    // The letter changes exactly at the limit of 255, so a single b in the output shows that too
    // much was kept or that the rest of the line leaked into the next read.
    const std::string long300 = std::string(255, 'a') + std::string(45, 'b');
    struct Case {
        const char* name;
        std::string input;
        int reads;
        std::string expected;
    };
    // The second read shows where the first one stopped: "a\rb c\nd\n" must give [a] and then [d],
    // which proves that "b c" was consumed with its line.
    const Case table[] = {
        {"300 characters keep 255, the next read starts on the next line", long300 + "\nnext\n", 2,
         "[" + std::string(255, 'a') + "]\n[next]\n"},
        {"exactly 255 characters", std::string(255, 'c') + "\nz\n", 2, "[" + std::string(255, 'c') + "]\n[z]\n"},
        {"CR LF ends a line", "abc\r\nxyz\r\n", 2, "[abc]\n[xyz]\n"},
        {"text after a CR is dropped up to the LF", "a\rb c\nd\n", 2, "[a]\n[d]\n"},
        {"an empty line", "\nx\n", 2, "[]\n[x]\n"},
        {"the last line without LF", "one\nlast", 2, "[one]\n[last]\n"},
        {"blanks are kept", "  two words \t\n", 1, "[  two words \t]\n"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        const ProcessResult run = readLines(c.input, c.reads);
        EXPECT_TRUE(endedWith(run, 0)) << run.describe() << run.err;
        EXPECT_EQ(run.out, c.expected);
    }
}

TEST(ReadLine, EndOfInputEndsTheProgramWith217) {
    struct Case {
        const char* name;
        std::string input;
        int reads;
        std::string before;
    };
    // Each case reads once more than there are lines. A last line without LF is still delivered,
    // so "only" gives [only] first and just the second read ends the program.
    const Case table[] = {
        {"no input at all", "", 1, ""},
        {"after the last line", "only\n", 2, "[only]\n"},
        {"after a last line without LF", "only", 2, "[only]\n"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        const ProcessResult run = readLines(c.input, c.reads);
        EXPECT_TRUE(endedWith(run, 217)) << run.describe();
        // The lines read earlier arrive although the program ended abnormally, because readLines
        // flushes after each one.
        EXPECT_EQ(run.out, c.before);
        EXPECT_NE(run.err, "") << "no report on standard error";
    }
}

// ---- readInteger -------------------------------------------------------------

TEST(ReadInteger, Numbers) {
    struct Case {
        const char* name;
        std::string input;
        int reads;
        std::string expected;
    };
    // The values are printed back with %d, so the spelling is lost: "+7" and "007" both show as 7.
    // In the first case the empty line is skipped, 7 is taken, " 8" is dropped with its line, and
    // the second read gets 9.
    const Case table[] = {
        {"empty line passed over, rest of the line dropped", "\n 7 8\n9\n", 2, "7\n9\n"},
        {"plus sign", "+7\n", 1, "7\n"},
        {"minus zero", "-0\n", 1, "0\n"},
        {"leading zeros", "007\n", 1, "7\n"},
        {"tab before the number", "\t5\n", 1, "5\n"},
        {"tab after the number", "5\tx\n6\n", 2, "5\n6\n"},
        {"CR LF", "12\r\n-3\r\n", 2, "12\n-3\n"},
        {"largest", "2147483647\n", 1, "2147483647\n"},
        {"smallest", "-2147483648\n", 1, "-2147483648\n"},
        {"number at the end of input without LF", "42", 1, "42\n"},
        {"several empty and blank lines", "\n\r\n  \n\t\n3\n", 1, "3\n"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        const ProcessResult run = readIntegers(c.input, c.reads);
        EXPECT_TRUE(endedWith(run, 0)) << run.describe() << run.err;
        EXPECT_EQ(run.out, c.expected);
    }
}

TEST(ReadInteger, AnythingElseEndsTheProgramWith217) {
    struct Case {
        const char* name;
        std::string input;
    };
    // A blank or tab after the digits ends the number, as in "5\tx" above, but a letter or a point
    // directly behind them is an error. Blank lines are skipped in search of a number, so input
    // made only of them fails like empty input.
    const Case table[] = {
        {"letter after digits", "12x\n"},
        {"letters", "abc\n"},
        {"sign alone", "-\n"},
        {"two signs", "+-1\n"},
        {"decimal point", "1.5\n"},
        {"one past the largest", "2147483648\n"},
        {"one past the smallest", "-2147483649\n"},
        {"far too large", "99999999999999999999\n"},
        {"no input at all", ""},
        {"only empty lines", "\n\n \n"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        const ProcessResult run = readIntegers(c.input, 1);
        EXPECT_TRUE(endedWith(run, 217)) << run.describe();
        // Empty output shows that readInteger did not return: the helper would have printed any
        // value it got.
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err, "") << "no report on standard error";
    }
}

TEST(ReadInteger, ThenReadLineStartsOnTheNextLine) {
    const ProcessResult run = inChild("5 rest\nnext\n", [] {
        // The number is read in a statement of its own because C++ leaves the order in which
        // function arguments are evaluated open; inside the printf call, readLine could run first.
        const int n = readInteger();
        std::printf("%d [%s]\n", n, readLine().c_str());
    });
    EXPECT_EQ(run.out, "5 [next]\n");
}

// ---- waitForEnter and fatalError ---------------------------------------------

TEST(WaitForEnter, DropsOneLineAndReturnsAtEndOfInput) {
    struct Case {
        const char* name;
        std::string input;
        std::string expected;
    };
    const Case table[] = {
        {"typed text before Enter", "some text\nnext\n", "waited [next]\n"},
        {"CR LF", "\r\nnext\n", "waited [next]\n"},
        {"end of input", "", "waited\n"},
        {"text without Enter at the end of input", "x", "waited\n"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        const ProcessResult run = inChild(c.input, [] {
            waitForEnter();
            std::printf("waited");
            // Looks one character ahead and puts it back, so that readLine is called only when
            // input remains. At the end of input it would end the child with 217 and hide that
            // waitForEnter returned normally.
            const int c = std::getchar();
            if (c != EOF) {
                std::ungetc(c, stdin);
                std::printf(" [%s]", readLine().c_str());
            }
            std::printf("\n");
        });
        EXPECT_TRUE(endedWith(run, 0)) << run.describe() << run.err;
        EXPECT_EQ(run.out, c.expected);
    }
}

// Unlike failed reads, this ending has status 0 and leaves standard error empty, and the end of
// input serves as well as Enter.
TEST(FatalError, PrintsTwoLinesWaitsAndEndsWithZero) {
    for (const std::string input : {"\n", "", "typed\nmore\n"}) {
        SCOPED_TRACE("input \"" + input + "\"");
        const ProcessResult run = inChild(input, [] {
            fatalError("sort");
            // Reached only if fatalError returns; the exact comparison of the output below would
            // then fail.
            std::printf("fatalError returned\n");
        });
        EXPECT_TRUE(endedWith(run, 0)) << run.describe();
        EXPECT_EQ(run.out, "Error sort\nHit <enter> to quit\n");
        EXPECT_EQ(run.err, "");
    }
}

// ---- Writing -----------------------------------------------------------------

TEST(Writing, PiecesAndNumbers) {
    const ProcessResult run = inChild("", [] {
        writeText("n = ");
        writeNumber(0);
        writeText(", ");
        writeNumber(-17);
        writeText(", ");
        // The largest signed 64-bit value, which a detour through a 32-bit integer would not
        // survive.
        writeNumber(9223372036854775807LL);
        endLine();
        writePrompt("prompt: ");
        // _Exit does not flush the C streams, so text still sitting in the buffer would be missing
        // from run.out.
        std::_Exit(0);  // without a flush of our own: the prompt is already out
    });
    EXPECT_EQ(run.out, "n = 0, -17, 9223372036854775807\nprompt: ");
}

TEST(Writing, AConsoleThatCannotBeWrittenEndsTheProgramWith217) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*body)();
    };
    const Case table[] = {
        {"a line", [] { writeLine("text"); }},
        {"a prompt", [] { writePrompt("text"); }},
        {"unflushed text at the end", [] {
             // The text may still be buffered here, so the failure can surface as late as
             // endDialogue, which must then end with 217 in spite of the 0 it was given.
             writeText("text");
             endDialogue(0);
         }},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        const ProcessResult run = inChild("", [&c] {
            // On Linux, writes to /dev/full fail with "no space left", but with buffering only
            // once the text is flushed. Status 99 keeps a failed reopening apart from the expected
            // 217.
            if (std::freopen("/dev/full", "w", stdout) == nullptr) std::_Exit(99);
            c.body();
            std::fflush(stdout);
            // If body returns without noticing the failure, the child ends with 0 and the check
            // for 217 fails.
            std::_Exit(0);
        });
        EXPECT_TRUE(endedWith(run, 217)) << run.describe();
        EXPECT_NE(run.err, "") << "no report on standard error";
    }
}

}  // namespace

// Console dialogue and run clock, shared by all three dialogue programs.
//
// Every program talks in whole lines on standard output and reads typed lines
// from standard input. Two kinds of failure are distinguished:
//  - fatal conditions that the programs test for themselves end through
//    fatalError: two lines, a wait for Enter, exit status 0;
//  - a console operation that fails without a test of its own (a write that
//    fails, input that ends while a question waits, an answer that is not a
//    number) ends the program at once with a report on standard error and
//    exit status 217.
// Nothing here ends the process: the end of the dialogue is carried to the
// program's main (runDialogue below), which ends it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

struct PartitionList;
struct PartitionSet;
struct PartitionWord;

// Exit status of a failed console or file operation.
inline constexpr int kUncheckedFailureStatus = 217;

// One reading of the local wall clock.
struct ClockStamp {
    std::uint16_t hour;
    std::uint16_t minute;
    std::uint16_t second;
    std::uint16_t millisecond;
};

// ---- Writing ---------------------------------------------------------------

// Writes text without a line end. A failed write ends the program (217).
void writeText(std::string_view text);
// Writes a signed decimal number without leading blanks or zeros.
void writeNumber(std::int64_t value);
// Ends the current line.
void endLine();
// Writes text and ends the line.
void writeLine(std::string_view text);
// Pushes everything written so far to the console.
void flushConsole();
// Writes a prompt: the text without a line end, flushed at once.
void writePrompt(std::string_view text);

// Prints the first wordLength bytes, each as (byte - 1) and a space, then ends
// the line: {1,2},{3} for n = 3 prints "1 2 0 3 0 -1 -1 ".
void printWord(const PartitionWord& word, int wordLength);
// Prints the word of every member of set (ranks of list), one line each
// (printWord with list.wordLength), in the order of adding.
void printSet(const PartitionList& list, const PartitionSet& set);

// ---- Ending the dialogue ---------------------------------------------------
//
// The dialogue finds out deep inside a question that it is over (an answer
// that ends it, a fatal condition, a failed console operation). The three
// procedures below do what the end shows on the console and then carry it,
// as a thrown DialogueEnd, past every caller to runDialogue, which returns it
// to the program's main; main ends the process. No procedure between them
// catches it, and none is noexcept. A caller that hands control to code that
// must not be unwound (the engine's threads) catches it at that border and
// throws it again once that code has returned.

// How the dialogue ended: the exit status, and whether standard output's
// buffer is to be dropped (an unchecked failure, where standard output may
// be what failed) instead of flushed.
struct DialogueEnd {
    int status;
    bool dropOutput;
};

// Flushes the console and ends the dialogue with the given status. A console
// that can no longer be written turns status 0 into 217 (with the report on
// standard error).
[[noreturn]] void endDialogue(int status);

// Reports a console or file operation that failed on standard error and ends
// the dialogue at once with status 217 and the output buffer dropped,
// without waiting for Enter.
[[noreturn]] void uncheckedFailure(std::string_view what);

// Prints "Error " + message and "Hit <enter> to quit", waits for Enter and
// ends the dialogue with status 0.
[[noreturn]] void fatalError(std::string_view message);

// Runs dialogue, the whole run of a program, and returns how it ended; a
// dialogue that returns ends with status 0 and its output flushed. The
// program's main then ends the process: std::_Exit(status) when dropOutput
// is set, else it returns status.
DialogueEnd runDialogue(const std::function<void()>& dialogue);

// ---- Reading ---------------------------------------------------------------

// Reads input up to and including the next line feed and drops it. End of
// input is accepted: every caller ends the program right afterwards.
void waitForEnter();

// Reads one line: its text ends at the first CR or LF; the first 255
// characters are returned, the rest up to and including the next LF is
// dropped. End of input before any character is an unchecked failure.
std::string readLine();

// Reads one integer: skips spaces, tabs and line ends, takes the run of
// characters up to the next space, tab or line end, and drops the rest of the
// line. A run that is not an optional sign followed by decimal digits with a
// value in the signed 32-bit range (or is longer than 255 characters), or end
// of input, is an unchecked failure.
std::int32_t readInteger();

// ---- Run clock -------------------------------------------------------------

// The source of clock readings; the default reads the local time of day.
using ClockSource = ClockStamp (*)();
ClockStamp localClock();
// Replaces the clock source (tests pass a fixed time). nullptr restores the
// local clock.
void setClockSource(ClockSource source);

// runClock(true) stamps the start and prints the start line; runClock(false)
// stamps the end and prints the two closing lines with both stamps.
void runClock(bool starting);

// The two stamps of the run clock, as last taken.
ClockStamp clockStartStamp();
ClockStamp clockEndStamp();

// Formats a stamp as hour:minute:second.millisecond in plain decimal.
std::string formatStamp(const ClockStamp& stamp);

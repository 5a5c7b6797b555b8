/*
 * Buffers the dialogue's output through stdout, reads answers one character at a time from stdin,
 * and keeps the start and end stamps of the run clock. Output passes through writeText and
 * flushConsole, input through readChar, so a failure in either turns into a thrown DialogueEnd
 * that unwinds to runDialogue. The broken-console flag, the clock source and the two stamps are
 * plain globals without locking. A start stamp has to be taken before an end stamp for the closing
 * lines to make sense.
 */
#include "console.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "set.h"
#include "word.h"

namespace {

ClockSource clockSource = localClock;
ClockStamp startStamp{};
ClockStamp endStamp{};

// Set once the console has refused a write, so that endDialogue does not try
// the same failing write again.
bool consoleBroken = false;

// A write to a closed pipe must come back as an error we can report, not as
// a signal that kills the program without a word.
struct IgnoreBrokenPipe {
    // Runs during static initialisation, so the signal is already ignored when main begins.
    IgnoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }
} ignoreBrokenPipe;

void consoleWriteFailed() {
    // Set first, because uncheckedFailure throws and nothing after it would run.
    consoleBroken = true;
    uncheckedFailure("the console cannot be written");
}

// Reads one character of standard input; EOF at end of input. A read error is
// an unchecked failure.
int readChar() {
    int c = std::getchar();
    // getchar returns EOF for a read error as well as for end of input; only ferror tells them
    // apart.
    if (c == EOF && std::ferror(stdin)) {
        uncheckedFailure("the console cannot be read");
    }
    return c;
}

// Drops input up to and including the next LF (or to the end of input).
void dropRestOfLine() {
    int c;
    do {
        c = readChar();
    } while (c != EOF && c != '\n');
}

}  // namespace

void writeText(std::string_view text) {
    if (text.empty()) return;
    // A full count only means stdio accepted the bytes; a failure of the device may not show until
    // flushConsole.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
        consoleWriteFailed();
    }
}

void writeNumber(std::int64_t value) { writeText(std::to_string(value)); }

void endLine() {
    writeText("\n");
    flushConsole();
}

void writeLine(std::string_view text) {
    writeText(text);
    endLine();
}

void flushConsole() {
    if (std::fflush(stdout) != 0) consoleWriteFailed();
}

void writePrompt(std::string_view text) {
    writeText(text);
    flushConsole();
}

void printWord(const PartitionWord& word, int wordLength) {
    std::string line;
    for (int p = 0; p < wordLength; ++p) {
        // The cast makes the subtraction signed, so a byte of 0 prints as -1.
        line += std::to_string(static_cast<int>(word.at[p]) - 1);
        line += ' ';
    }
    writeLine(line);
}

void printSet(const PartitionList& list, const PartitionSet& set) {
    for (std::int32_t k = 1; k <= set.count; ++k) printWord(list.word[set.ranks[k]], list.wordLength);
}

void endDialogue(int status) {
    // Reported here rather than through uncheckedFailure, which would replace a nonzero status
    // with 217.
    if (!consoleBroken && std::fflush(stdout) != 0) {
        consoleBroken = true;
        std::fputs("Error: the console cannot be written\n", stderr);
        if (status == 0) status = kUncheckedFailureStatus;
    }
    throw DialogueEnd{status, false};
}

void uncheckedFailure(std::string_view what) {
    // A string_view need not end in a null byte, so the precision bounds what is printed.
    std::fprintf(stderr, "Error: %.*s\n", static_cast<int>(what.size()), what.data());
    std::fflush(stderr);
    // Standard output may be the thing that failed; its buffer is dropped.
    throw DialogueEnd{kUncheckedFailureStatus, true};
}

void fatalError(std::string_view message) {
    writeText("Error ");
    writeLine(message);
    writeLine("Hit <enter> to quit");
    waitForEnter();
    endDialogue(0);
}

DialogueEnd runDialogue(const std::function<void()>& dialogue) {
    try {
        dialogue();
    } catch (const DialogueEnd& end) {
        // Only DialogueEnd is caught; any other exception passes on to the caller.
        return end;
    }
    return DialogueEnd{0, false};
}

void waitForEnter() { dropRestOfLine(); }

std::string readLine() {
    std::string text;
    int c = readChar();
    if (c == EOF) uncheckedFailure("end of input while waiting for an answer");
    while (c != EOF && c != '\r' && c != '\n') {
        // Characters past the limit are still consumed, so they cannot leak into the next answer.
        if (text.size() < static_cast<std::size_t>(kMaxLineLength)) {
            text.push_back(static_cast<char>(c));
        }
        c = readChar();
    }
    // After CR the LF of a CRLF pair is still unread. After LF nothing may be dropped, or the next
    // line would be lost.
    if (c == '\r') dropRestOfLine();
    return text;
}

std::int32_t readInteger() {
    int c = readChar();
    while (c == ' ' || c == '\t' || c == '\r' || c == '\n') c = readChar();
    if (c == EOF) uncheckedFailure("end of input while waiting for a number");
    std::string token;
    bool tooLong = false;
    while (c != EOF && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
        if (token.size() < static_cast<std::size_t>(kMaxLineLength)) {
            token.push_back(static_cast<char>(c));
        } else {
            // Without this flag 255 zeros followed by a 7 would be cut short and read as 0.
            tooLong = true;
        }
        c = readChar();
    }
    // For "12 abc" the token stops at the space, and "abc" is discarded with its line end.
    if (c != EOF && c != '\n') dropRestOfLine();
    std::int32_t value = 0;
    if (tooLong || !convertInteger(token, value)) {
        uncheckedFailure("the answer is not a whole number");
    }
    return value;
}

ClockStamp localClock() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    // Milliseconds are truncated: 987654321 ns gives 987.
    return ClockStamp{static_cast<std::uint16_t>(local.tm_hour),
                      static_cast<std::uint16_t>(local.tm_min),
                      static_cast<std::uint16_t>(local.tm_sec),
                      static_cast<std::uint16_t>(now.tv_nsec / 1000000)};
}

// Null is never stored, so runClock can call the pointer untested.
void setClockSource(ClockSource source) { clockSource = source ? source : localClock; }

std::string formatStamp(const ClockStamp& stamp) {
    // Fields are not padded: 9 h, 5 min, 3 s, 7 ms gives "9:5:3.7".
    return std::to_string(stamp.hour) + ":" + std::to_string(stamp.minute) + ":" +
           std::to_string(stamp.second) + "." + std::to_string(stamp.millisecond);
}

void runClock(bool starting) {
    if (starting) {
        startStamp = clockSource();
        writeLine("   The computation below starts at  (hour:min:second.millisec)  " +
                  formatStamp(startStamp) + " .");
    } else {
        // Read before any output, so the time spent printing is not counted.
        endStamp = clockSource();
        writeLine("   The computation above started at (hour:min:second.millisec)  " +
                  formatStamp(startStamp));
        writeLine("               and terminated at (hour:min:seconc.millisecond)  " +
                  formatStamp(endStamp) + " .");
    }
}

ClockStamp clockStartStamp() { return startStamp; }
ClockStamp clockEndStamp() { return endStamp; }

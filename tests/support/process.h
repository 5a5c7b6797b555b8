// Running code or a program in a child process with a given standard input,
// collecting its standard output, standard error and exit status.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct ProcessResult {
    bool exited = false;    // ended through exit; status holds the exit status
    int status = -1;
    int signal = 0;         // the signal that ended it, when it did not exit
    bool timedOut = false;  // killed because it ran past the time limit
    std::string out;        // everything written to standard output
    std::string err;        // everything written to standard error

    // One line for failure messages: "exit 217", "signal 9", "timed out".
    std::string describe() const;
};

struct RunOptions {
    std::string input;                         // fed through a pipe, then closed
    std::string folder;                        // working folder; empty: unchanged
    bool removeFolder = false;                 // remove the folder once inside it
    long long fileSizeLimit = -1;              // RLIMIT_FSIZE in bytes; -1: none
    bool stdoutToDevFull = false;              // every write to stdout fails
    std::chrono::milliseconds timeout{60000};  // then the child is killed
    std::vector<std::string> arguments{};      // after the program's name
    int inputDescriptor = -1;                  // >= 0: standard input instead of the pipe
    int signal = 0;                            // sent once, signalAfter after the start; 0: none
    std::chrono::milliseconds signalAfter{0};
    // When not empty: signalAfter counts from the moment this file is first
    // written after the start, created or replaced (looked at every 20 ms),
    // so that a program slow to start, as on a loaded machine, is signalled
    // at the same point of its run.
    std::string signalAfterFile{};
    // When not empty: signalAfter counts from the moment standard error or
    // standard output first holds this text (read as it comes), so that the
    // signal comes in the phase of the run that the text announces, however
    // fast or loaded the machine.
    std::string signalAfterText{};
    // With signalAfterFile or signalAfterText: the event is the
    // signalAfterCount-th write of the file seen (a write looked at every
    // 20 ms; two writes between two looks count once, so the signal comes
    // at the earliest after that many writes) or the signalAfterCount-th
    // time the text appears.
    int signalAfterCount = 1;
    // When set: signalAfter counts from the first time this returns true,
    // asked every 20 ms (for an event no text or single write shows, such
    // as a count that a file holds passing a value).
    std::function<bool()> signalWhen{};
};

// Runs the program at path with the given arguments in a child process.
ProcessResult runProgram(const std::string& path, const RunOptions& options);

// Runs body in a forked child of the test process. When body returns, the
// child flushes standard output and exits with status 0. Only the folder,
// input and timeout fields of options apply.
ProcessResult runInChild(const std::function<void()>& body, const RunOptions& options);

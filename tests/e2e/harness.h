// End-to-end harness: runs the built programs in fresh folders and reads the
// scripted session files. The session file format is described at the top of
// harness.cpp.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "process.h"

// The path of a built program by name ("partitions", "quartex",
// "quartex-slim"); empty when the build has no such program.
std::string builtProgram(const std::string& name);

// Runs quartex-batch with the arguments in a fresh empty folder, with
// nothing on standard input and two minutes to finish.
ProcessResult runBatchInFreshFolder(const std::vector<std::string>& arguments);

// Runs quartex-batch with the arguments in the given folder, with five
// minutes to finish; with a signal, sends it after the given time, counted
// from the start or, when afterFile is given, from the moment the program
// first writes that file (RunOptions::signalAfterFile).
ProcessResult runBatchInFolder(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                               int signal = 0, std::chrono::milliseconds after = std::chrono::milliseconds(0),
                               const std::string& afterFile = "", int afterCount = 1);

// The same, the signal sent as soon as standard error or output holds text
// (a phase line, a record) for the count-th time.
ProcessResult runBatchInFolderUntil(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                                    int signal, const std::string& text, int count = 1);

// Runs a bash script in the given folder, with $QB the path of
// quartex-batch and four minutes to finish. Whatever waits in a script waits
// for a file or a line the program writes, never for a time.
ProcessResult runBatchScript(const std::filesystem::path& folder, const std::string& script);

// A folder holding 2.txt to 9.txt as the built partitions program writes
// them; made on first use and kept for the rest of the test process.
const std::filesystem::path& generatedLists();

// Copies the list files n.txt of the given n from generatedLists() into the
// folder, each with an old, fixed modification time.
void copyLists(const std::vector<int>& ns, const std::filesystem::path& folder);

// Replaces the clock reading in every clock line of the output by
// "H:M:S.MS", so that runs at different times give the same text.
std::string maskClockTimes(const std::string& output);

struct Session {
    std::filesystem::path file;
    std::string program;
    int status = 0;
    std::vector<int> lists;
    std::vector<std::string> prepare;
    std::map<std::string, std::string> files;             // written before the run
    std::optional<std::vector<std::string>> expectFiles;  // folder entries after the run
    int timeoutSeconds = 60;
    std::string input;
    std::string output;
};

// Reads a session file; throws std::runtime_error naming the line at fault.
Session readSession(const std::filesystem::path& file);

// Decodes the escapes of one body line; noLineEnd is set by a final "\".
std::string decodeEscapes(const std::string& text, bool& noLineEnd);

// All *.session files under the folder, sorted.
std::vector<std::filesystem::path> findSessions(const std::filesystem::path& folder);

// Shared pieces of the toolkit and analyser unit tests: real partition list
// files, loading them, words from text, and fatal-error expectations.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dialogue_end.h"
#include "dialogue_list.h"
#include "word.h"

// The folder holding 2.txt to 9.txt, written by the list generator into a
// private temporary folder on first use and removed when the test process
// ends.
const std::filesystem::path& listFolder();

// The bytes of one list file.
std::string listFileBytes(int n);

// Loads n.txt (4 <= n <= 9) into the dialogue's partitionList; throws when
// it does not load. Returns what the loader printed, which should be nothing.
std::string loadList(int n);

// The word of a line that must parse.
PartitionWord wordOf(const std::string& text);

// The 19 bytes of a word as numbers, for failure messages.
std::string bytesOf(const PartitionWord& word);

// A file under a fresh temporary folder of the test process.
std::filesystem::path scratchFile(const std::string& name, const std::string& bytes);

// For the child of a death test: standard input at its end (so that the wait
// for Enter returns) and standard output sent to standard error, where the
// death-test assertions look.
void prepareFatalChild();

// The regular expression for the two lines of fatalError(message).
std::string fatalPattern(const std::string& message);

// Expects statement to end the program through fatalError(message): the two
// lines, then exit status 0.
#define EXPECT_FATAL(statement, message)                                                   \
    EXPECT_EXIT(                                                                           \
        {                                                                                  \
            prepareFatalChild();                                                           \
            endsLikeADialogueProgram([&] { statement; });                                  \
        },                                                                                 \
        ::testing::ExitedWithCode(0), fatalPattern(message))

inline bool operator==(const PartitionWord& a, const PartitionWord& b) {
    for (int p = 0; p < kWordLength; ++p) {
        if (a.at[p] != b.at[p]) return false;
    }
    return true;
}

inline void PrintTo(const PartitionWord& word, std::ostream* os) { *os << bytesOf(word); }

// Names for the outcomes in failure messages.
inline void PrintTo(ParseOutcome outcome, std::ostream* out) {
    const char* const names[] = {"ok", "invalidCharacter", "tooManyNumbers"};
    *out << names[static_cast<int>(outcome)];
}
inline void PrintTo(ListLoadOutcome outcome, std::ostream* out) {
    const char* const names[] = {"ok", "badFirstLines", "endsAfterPartition", "invalidCharacter",
                                 "tooManyPartitions", "notAList"};
    *out << names[static_cast<int>(outcome)];
}
